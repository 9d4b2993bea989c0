// Physics, buses and paths: on the proving ground where the layout matters, on small scenes built
// here where one rule is clearer alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <tuple>

#include <nlohmann/json.hpp>

#include "app/Game.h"
#include "platform/input/DriveInput.h"
#include "platform/input/Input.h"
#include "platform/path/Path.h"
#include "platform/physics/Physics.h"
#include "platform/vehicle/Vehicle.h"

using namespace engine;
using nlohmann::json;

namespace {

class Physics : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { register_all_classes(); }
    void SetUp() override { store_ = ProgressStore::in_memory(); }

    Engine& open(Content content, const std::string& scene) {
        eng_.reset();
        eng_ = std::make_unique<Engine>(std::move(content), *store_);
        EXPECT_TRUE(eng_->load_scene_now(scene));
        return *eng_;
    }
    Engine& proving_ground() { return open(Content(ZORVANE_CONTENT_DIR), "proving_ground"); }
    // A scene of the given objects on flat ground 4 km across.
    Engine& flat(json objects) {
        Content c(ZORVANE_CONTENT_DIR);
        objects.push_back(
            {{"name", "Ground"},
             {"components",
              {{{"class", "BoxCollider"}, {"size", {4000, 1, 4000}}, {"center", {0, -0.5, 0}}}}}});
        c.add_scene("flat", {{"name", "flat"}, {"objects", objects}});
        return open(std::move(c), "flat");
    }
    Object* bus_on_flat() {
        flat(json::array());
        return eng_->instantiate(TemplateRef{"proving_bus"}, {0, 0, 0}, Quat{});
    }
    void run(double seconds) {
        int frames = static_cast<int>(seconds * 60 + 0.5);
        for (int i = 0; i < frames; ++i) eng_->frame(1.0 / 60);
    }
    // Runs with the player's controls held until the condition holds or the time is up.
    template <typename F>
    bool drive_until(DriveCommand c, double seconds, F condition) {
        VehicleController::held_input(*eng_) = c;
        int frames = static_cast<int>(seconds * 60 + 0.5);
        for (int i = 0; i < frames; ++i) {
            eng_->frame(1.0 / 60);
            if (condition()) return true;
        }
        return false;
    }
    void drive(DriveCommand c, double seconds) {
        drive_until(c, seconds, [] { return false; });
    }
    Object* find(const std::string& path) {
        for (auto& r : eng_->scene().roots())
            if (Object* o = r->path() == path ? r.get() : nullptr) return o;
        for (auto& r : eng_->scene().roots())
            if (path.rfind(r->path() + "/", 0) == 0)
                return r->find_path(path.substr(r->path().size() + 1));
        return nullptr;
    }
    static float kmh(Object* bus) { return bus->get_component<VehicleController>()->speed_kmh; }

    std::unique_ptr<ProgressStore> store_;
    std::unique_ptr<Engine> eng_;
};

json sphere(const std::string& name, const std::string& tag, json position, json extra = {}) {
    json rb = {{"class", "Rigidbody"}, {"mass", 1}};
    for (auto& [k, v] : extra.items()) rb[k] = v;
    return {{"name", name},
            {"tag", tag},
            {"position", position},
            {"components",
             {rb, {{"class", "SphereCollider"}, {"radius", 0.5}}, {{"class", "ContactCounter"}}}}};
}

// --- Bodies and reports ------------------------------------------------------------------------

TEST_F(Physics, TriggerAndCollisionReportsReachBothObjectsWithTheOtherTag) {
    flat({sphere("Ball", "ball", {0, 6, 0}),
          {{"name", "Zone"},
           {"tag", "zone"},
           {"position", {0, 3, 0}},
           {"components",
            {{{"class", "BoxCollider"}, {"is_trigger", true}, {"size", {4, 1, 4}}},
             {{"class", "ContactCounter"}}}}}});
    Object* ground = find("/Ground");
    ground->set_tag("ground");
    auto* ground_counter = ground->add_component<ContactCounter>();
    auto* ball = find("/Ball")->get_component<ContactCounter>();
    auto* zone = find("/Zone")->get_component<ContactCounter>();
    run(3);  // falls through the zone onto the ground

    EXPECT_EQ(zone->trigger_enters, 1);
    EXPECT_EQ(zone->trigger_exits, 1);
    EXPECT_GT(zone->trigger_stays, 0);
    EXPECT_EQ(zone->last_tag, "ball");
    EXPECT_EQ(ball->trigger_enters, 1);
    EXPECT_EQ(ball->trigger_exits, 1);
    EXPECT_EQ(ball->trigger_stays, zone->trigger_stays);
    EXPECT_EQ(ball->collision_enters, 1);
    EXPECT_EQ(ball->last_tag, "ground");
    EXPECT_EQ(ground_counter->collision_enters, 1);
    EXPECT_EQ(ground_counter->last_other, "Ball");
    EXPECT_EQ(zone->collision_enters, 0);  // a trigger never collides

    // Thrown up, it leaves the ground.
    find("/Ball")->get_component<Rigidbody>()->set_velocity({0, 8, 0});
    run(0.2);
    EXPECT_EQ(ball->collision_exits, 1);
    EXPECT_EQ(ground_counter->collision_exits, 1);
}

TEST_F(Physics, ABoxTriggerMeetsATurnedBoxOnlyWhereTheyReallyOverlap) {
    // Box against box, turned: where their bounding boxes overlap and they themselves do not,
    // nothing is reported.
    struct Case {
        Vec3 at;
        float yaw, roll;
        bool inside;
    };
    for (const Case& c : {Case{{1.9f, 1, 0}, 0, 0, true}, Case{{2.2f, 1, 0}, 0, 0, false},
                          Case{{2.3f, 1, 0}, 45, 0, true}, Case{{1.85f, 1, 1.85f}, 45, 0, false},
                          Case{{1.7f, 1, 1.7f}, 45, 0, true}, Case{{0, 2.3f, 0}, 0, 45, true},
                          Case{{1.85f, 2.85f, 0}, 0, 45, false}}) {
        SCOPED_TRACE(testing::Message() << c.at.x << " " << c.at.y << " " << c.at.z << " yaw "
                                        << c.yaw << " roll " << c.roll);
        json body = {{"name", "Crate"},
                     {"position", {c.at.x, c.at.y, c.at.z}},
                     {"rotation", {0, c.yaw, c.roll}},
                     {"components",
                      {{{"class", "Rigidbody"}, {"is_kinematic", true}},
                       {{"class", "BoxCollider"}, {"size", {2, 2, 2}}}}}};
        json zone = {{"name", "Zone"},
                     {"position", {0, 1, 0}},
                     {"components",
                      {{{"class", "BoxCollider"}, {"is_trigger", true}, {"size", {2, 2, 2}}},
                       {{"class", "ContactCounter"}}}}};
        flat({body, zone});
        run(0.1);
        EXPECT_EQ(find("/Zone")->get_component<ContactCounter>()->trigger_enters, c.inside ? 1 : 0);
    }
}

TEST_F(Physics, OverlapsLastWhileOtherBodiesComeAndGo) {
    json later = sphere("Later", "", {20, 0.5, 0});
    later["active"] = false;
    flat({sphere("Ball", "ball", {0, 0.5, 0}),
          later,
          {{"name", "Zone"},
           {"components",
            {{{"class", "BoxCollider"}, {"is_trigger", true}, {"size", {4, 4, 4}}},
             {{"class", "ContactCounter"}}}}}});
    auto* zone = find("/Zone")->get_component<ContactCounter>();
    run(0.5);
    ASSERT_EQ(zone->trigger_enters, 1);
    find("/Later")->set_active(true);
    run(0.5);
    find("/Later")->set_active(false);
    run(0.5);
    EXPECT_EQ(zone->trigger_enters, 1);
    EXPECT_EQ(zone->trigger_exits, 0);
    EXPECT_TRUE(PhysicsWorld::find(*eng_)->in_trigger(*find("/Zone"), *find("/Ball")));
}

TEST_F(Physics, KinematicBodiesStopWhereTheyAreAndFollowTheirObjects) {
    flat({sphere("Ball", "ball", {0, 0.5, 0})});
    Object* o = find("/Ball");
    auto* rb = o->get_component<Rigidbody>();
    run(0.5);
    rb->set_velocity({5, 0, 0});
    run(0.5);
    EXPECT_GT(o->position().x, 1.5f);

    rb->set_kinematic(true);
    Vec3 held = o->position();
    EXPECT_EQ(rb->velocity(), Vec3{});
    run(1);
    EXPECT_EQ(o->position(), held);

    // Kinematic: it goes where its object is put, and gravity does not pull it.
    o->set_position({10, 4, 0});
    run(0.5);
    EXPECT_EQ(o->position(), (Vec3{10, 4, 0}));

    rb->set_kinematic(false);
    run(1.5);
    EXPECT_NEAR(o->position().y, 0.5f, 0.05f);  // fell back onto the ground
}

TEST_F(Physics, FrozenAndReleasedBodiesStayInTheirTriggersAndKinematicOnesMeetWhatMoves) {
    // A ball resting in a zone is frozen and released: it never leaves the zone on the way.
    flat({sphere("Ball", "ball", {0, 0.5, 0}),
          sphere("Kin", "kin", {10, 0.5, 0}, {{"is_kinematic", true}}),
          {{"name", "Zone"},
           {"components",
            {{{"class", "BoxCollider"}, {"is_trigger", true}, {"size", {4, 4, 4}}},
             {{"class", "ContactCounter"}}}}}});
    auto* zone = find("/Zone")->get_component<ContactCounter>();
    auto* ball = find("/Ball")->get_component<Rigidbody>();
    run(0.5);
    for (int i = 0; i < 3; ++i) {
        ball->set_kinematic(true);
        run(0.2);
        ball->set_kinematic(false);
        run(0.2);
    }
    EXPECT_EQ(zone->trigger_enters, 1);
    EXPECT_EQ(zone->trigger_exits, 0);
    EXPECT_NEAR(find("/Ball")->position().y, 0.5f, 0.05f);  // still on the ground
    // A kinematic body moved into the zone and onto the moving ball is reported by both.
    auto* kin = find("/Kin")->get_component<ContactCounter>();
    find("/Kin")->set_position({0.9f, 0.5f, 0});
    run(0.1);
    EXPECT_EQ(zone->trigger_enters, 2);
    EXPECT_EQ(kin->collision_enters, 1);  // the zone is a trigger: this is the ball
}

TEST_F(Physics, AKinematicBodyRidingOnABodyMeetsEverythingButThatBody) {
    // The rider sits half inside the cart it rides on: the two never push or report each
    // other, while each still meets the rest of the world.
    auto box = [](json size, json centre) {
        return json{{"class", "BoxCollider"}, {"size", size}, {"center", centre}};
    };
    flat({{{"name", "Cart"},
           {"position", {0, 0.1, 0}},
           {"components",
            {{{"class", "Rigidbody"}, {"mass", 100}},
             box({2, 1, 2}, {0, 0.5, 0}),
             {{"class", "ContactCounter"}}}},
           {"children",
            {{{"name", "Rider"},
              {"position", {0, 1.2, 0}},
              {"components",
               {{{"class", "Rigidbody"}, {"is_kinematic", true}},
                box({1, 1, 1}, {0, 0, 0}),
                {{"class", "ContactCounter"}}}}}}}},
          {{"name", "Stranger"},
           {"position", {6, 1.2, 0}},
           {"components",
            {{{"class", "Rigidbody"}, {"is_kinematic", true}},
             box({1, 1, 1}, {0, 0, 0}),
             {{"class", "ContactCounter"}}}}},
          sphere("Ball", "ball", {0, 4, 0})});
    auto* cart = find("/Cart")->get_component<ContactCounter>();
    auto* rider = find("/Cart/Rider")->get_component<ContactCounter>();
    run(2);
    EXPECT_EQ(cart->collision_enters, 1);  // the ground
    EXPECT_EQ(cart->last_other, "Ground");
    EXPECT_EQ(rider->collision_enters, 1);  // the ball landed on it
    EXPECT_EQ(rider->last_other, "Ball");
    EXPECT_NEAR(find("/Cart")->position().x, 0, 1e-3);

    // The same box beside the cart, riding on nothing, is met and pushes it.
    find("/Stranger")->set_position({1.2f, 1.2f, 0});
    run(0.5);
    EXPECT_EQ(find("/Stranger")->get_component<ContactCounter>()->collision_enters, 1);
    EXPECT_LT(find("/Cart")->position().x, -0.05f);
}

TEST_F(Physics, DragSlowsBodiesAndGravityCanBeTurnedOff) {
    flat({sphere("Slow", "", {0, 20, 0}, {{"drag", 1.0}, {"use_gravity", false}}),
          sphere("Free", "", {0, 20, 10}, {{"use_gravity", false}}),
          sphere("Heavy", "", {0, 20, 20},
                 {{"use_gravity", false}, {"mass", 5000}, {"drag", 1.5}})});
    for (auto* name : {"/Slow", "/Free", "/Heavy"})
        find(name)->get_component<Rigidbody>()->set_velocity({10, 0, 0});
    run(1);
    // 50 steps of 1 / (1 + drag * 0.02).
    EXPECT_NEAR(find("/Slow")->get_component<Rigidbody>()->velocity().x, 10 / std::pow(1.02, 50),
                0.01);
    EXPECT_NEAR(find("/Heavy")->get_component<Rigidbody>()->velocity().x, 10 / std::pow(1.03, 50),
                0.01);
    EXPECT_NEAR(find("/Free")->get_component<Rigidbody>()->velocity().x, 10, 1e-3);
    EXPECT_NEAR(find("/Free")->position().y, 20, 1e-3);

    // Gravity on again (as a stop zone does for the car it releases).
    find("/Free")->get_component<Rigidbody>()->use_gravity = true;
    run(0.5);
    EXPECT_LT(find("/Free")->position().y, 19);
}

// A body at rest without gravity (a pedestrian is one, put along its path by hand) stays where
// it is, and a body that runs into it pushes it like any other.
TEST_F(Physics, BodiesAtRestStayPutAndAreHitLikeAnyOther) {
    flat({sphere("Standing", "", {0, 5, 0}, {{"use_gravity", false}}),
          sphere("Ball", "ball", {-4, 5, 0}, {{"use_gravity", false}}),
          sphere("Alone", "", {0, 5, 30}, {{"use_gravity", false}})});
    Object* alone = find("/Alone");
    alone->set_rotation(Quat::axis_angle({0, 1, 0}, 0.7f));
    run(0.1);
    const Vec3 alone_at = alone->position();
    const Quat alone_turned = alone->rotation();
    find("/Ball")->get_component<Rigidbody>()->set_velocity({6, 0, 0});
    run(1.5);
    auto* hit = find("/Standing")->get_component<ContactCounter>();
    EXPECT_EQ(hit->collision_enters, 1);
    EXPECT_EQ(hit->last_tag, "ball");
    // Equal masses that do not bounce go on together at half the speed; a body that would not
    // give way would have stopped the ball.
    EXPECT_NEAR(find("/Ball")->get_component<Rigidbody>()->velocity().x, 3, 0.5f);
    EXPECT_NEAR(find("/Standing")->get_component<Rigidbody>()->velocity().x, 3, 0.5f);
    EXPECT_GT(find("/Standing")->position().x, 2);
    EXPECT_LT(distance(alone->position(), alone_at), 1e-5f);
    const Quat now = alone->rotation();
    EXPECT_GT(std::fabs(now.x * alone_turned.x + now.y * alone_turned.y + now.z * alone_turned.z +
                        now.w * alone_turned.w),
              1 - 1e-6f);
}

TEST_F(Physics, BodiesComeAndGoWithTheirObjects) {
    flat({sphere("Ball", "ball", {0, 0.5, 0})});
    PhysicsWorld* world = PhysicsWorld::find(*eng_);
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->body_count(), 1u);
    EXPECT_EQ(world->collider_count(), 2u);
    Object* ball = find("/Ball");
    ball->set_active(false);
    EXPECT_EQ(world->body_count(), 0u);
    run(0.1);
    ball->set_active(true);
    EXPECT_EQ(world->body_count(), 1u);
    eng_->destroy(ball);
    run(0.1);
    EXPECT_EQ(world->body_count(), 0u);
    EXPECT_EQ(world->collider_count(), 1u);
}

TEST_F(Physics, ATriggersCentreFollowsItsObjectAndGoesWithIt) {
    flat({{{"name", "Gate"},
           {"position", {10, 0, 0}},
           {"components",
            {{{"class", "BoxCollider"}, {"size", {2, 2, 2}}, {"center", {0, 5, 0}}},
             {{"class", "BoxCollider"},
              {"is_trigger", true},
              {"size", {4, 2, 4}},
              {"center", {0, 1, 3}}}}}},
          {{"name", "Wall"}, {"components", {{{"class", "BoxCollider"}}}}}});
    PhysicsWorld* world = PhysicsWorld::find(*eng_);
    ASSERT_NE(world, nullptr);
    Object* gate = find("/Gate");
    run(0.05);
    Vec3 c;
    ASSERT_TRUE(world->trigger_center(*gate, c));  // the trigger, not the solid box before it
    EXPECT_NEAR(c.x, 10, 1e-4);
    EXPECT_NEAR(c.y, 1, 1e-4);
    EXPECT_NEAR(c.z, 3, 1e-4);
    EXPECT_FALSE(world->trigger_center(*find("/Wall"), c));  // no trigger on it

    gate->set_position({-20, 0, 0});
    run(0.05);
    ASSERT_TRUE(world->trigger_center(*gate, c));
    EXPECT_NEAR(c.x, -20, 1e-4);

    gate->set_active(false);
    EXPECT_FALSE(world->trigger_center(*gate, c));
    gate->set_active(true);
    run(0.05);
    EXPECT_TRUE(world->trigger_center(*gate, c));

    Object* wall = find("/Wall");  // a trigger that comes later
    wall->set_active(false);
    wall->add_component<BoxCollider>()->is_trigger = true;
    wall->set_active(true);
    run(0.05);
    ASSERT_TRUE(world->trigger_center(*wall, c));
    EXPECT_NEAR(c.x, 0, 1e-4);
}

TEST_F(Physics, MeshCollidersHoldBodiesAndBadMeshesAreSkipped) {
    json mesh = {{"name", "Ramp"},
                 {"position", {0, 5, 0}},
                 {"components",
                  {{{"class", "MeshCollider"},
                    {"vertices", {{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}}},
                    {"triangles", {0, 2, 1, 0, 3, 2}}}}}};
    json broken = {
        {"name", "Broken"},
        {"components",
         {{{"class", "MeshCollider"}, {"vertices", {{0, 0, 0}}}, {"triangles", {0, 1, 7}}}}}};
    flat({mesh, broken, sphere("Ball", "ball", {0, 8, 0})});
    run(2);
    EXPECT_NEAR(find("/Ball")->position().y, 5.5f, 0.05f);
}

TEST_F(Physics, SameInputsGiveTheSamePositionsToTheLastBit) {
    auto play = [&] {
        proving_ground();
        Object* bus = find("/Bus");
        drive({1, 0, 0}, 4);
        drive({0.6f, 0.8f, 0}, 3);
        drive({-1, -0.3f, 0}, 2);
        drive({0, 0, 1}, 1);
        return std::make_pair(bus->position(), find("/AiBus")->position());
    };
    auto first = play();
    auto second = play();
    EXPECT_EQ(std::memcmp(&first, &second, sizeof first), 0);
    EXPECT_GT(distance(first.first, Vec3{-60, 0, -50}), 10.0f);
}

// Sweeps and wheel rays remember the static colliders near them: one that moves, comes or
// goes is seen at once, and so is a body that comes under the wheels.
TEST_F(Physics, SweepsAndWheelsSeeStaticCollidersMoveComeAndGo) {
    auto wall = [](const std::string& name, float x, bool active) {
        return json{{"name", name},
                    {"position", {x, 0, 0}},
                    {"active", active},
                    {"components", {{{"class", "BoxCollider"}, {"size", {1, 4, 10}}}}}};
    };
    json deck = {{"name", "Deck"},
                 {"position", {0, 0, 300}},
                 {"components",
                  {{{"class", "Rigidbody"}, {"is_kinematic", true}, {"use_gravity", false}},
                   {{"class", "BoxCollider"}, {"size", {40, 1, 40}}, {"center", {0, -0.5, 0}}}}}};
    flat({wall("Wall", 5, true), wall("Later", 8, false), deck});
    PhysicsWorld& world = *PhysicsWorld::find(*eng_);
    Object* moving = find("/Wall");
    moving->set_position({5, 0, 200});  // far from the sweep: out of what it remembers
    run(0.05);
    const Vec3 from{0, 1, 0}, to{10, 1, 0};
    EXPECT_EQ(world.sweep_static(from, to, 0.5f), 1);
    moving->set_position({5, 0, 0});
    run(0.05);
    EXPECT_NEAR(world.sweep_static(from, to, 0.5f), 0.4f, 0.02f);
    moving->set_position({5, 0, 200});
    run(0.05);
    EXPECT_EQ(world.sweep_static(from, to, 0.5f), 1);
    find("/Later")->set_active(true);
    run(0.05);
    EXPECT_NEAR(world.sweep_static(from, to, 0.5f), 0.7f, 0.02f);
    find("/Later")->set_active(false);
    EXPECT_EQ(world.sweep_static(from, to, 0.5f), 1);

    // A deck (a body, far off until then) comes under the wheels of a resting bus: they stand
    // on it at once. Then the deck goes and the ground drops away: they find nothing and the
    // bus falls.
    Object* bus = eng_->instantiate(TemplateRef{"proving_bus"}, {0, 0, 40}, Quat{});
    run(2);
    float resting = bus->position().y;
    find("/Deck")->set_position({0, 0.3f, 40});
    run(1);
    EXPECT_NEAR(bus->position().y, resting + 0.3f, 0.05f);
    find("/Deck")->set_position({0, 0, 300});
    find("/Ground")->set_position({0, -20, 0});
    run(1);
    EXPECT_LT(bus->position().y, resting - 2);
}

// --- The bus -----------------------------------------------------------------------------------

TEST_F(Physics, BusAcceleratesLikeABusAndTopsOutAroundEighty) {
    Object* bus = bus_on_flat();
    run(0.5);
    drive({1, 0, 0}, 5);
    EXPECT_GT(kmh(bus), 25);
    EXPECT_LT(kmh(bus), 45);
    drive({1, 0, 0}, 40);
    EXPECT_GT(kmh(bus), 74);
    EXPECT_LE(kmh(bus), 80.5f);
    EXPECT_NEAR(bus->position().x, 0, 0.5f);  // straight on with the wheel straight
}

TEST_F(Physics, BusStopsFromFiftyWithinTwoBusLengths) {
    Object* bus = bus_on_flat();
    run(0.5);
    ASSERT_TRUE(drive_until({1, 0, 0}, 20, [&] { return kmh(bus) >= 50; }));
    Vec3 start = bus->position();
    ASSERT_TRUE(drive_until({0, 0, 1}, 10, [&] { return std::fabs(kmh(bus)) < 0.1f; }));
    float stopping = distance(start, bus->position());
    EXPECT_LT(stopping, 24);
    EXPECT_GT(stopping, 8);  // a heavy bus, not a wall
    EXPECT_NEAR(bus->position().x, 0, 0.5f);
}

TEST_F(Physics, ThrottleBackBrakesThenReversesAndSteeringTurnsTheWayAsked) {
    Object* bus = bus_on_flat();
    run(0.5);
    drive({1, 0, 0}, 3);
    ASSERT_TRUE(drive_until({-1, 0, 0}, 10, [&] { return kmh(bus) < 0; }));
    drive({-1, 0, 0}, 3);
    EXPECT_LT(kmh(bus), -5);
    EXPECT_GE(kmh(bus), -20.5f);

    bus_on_flat();
    bus = find("/proving_bus");
    run(0.5);
    drive({0.5f, 1, 0}, 4);
    EXPECT_GT(bus->position().x, 1);  // facing +z, right is +x
    EXPECT_GT(bus->rotation().to_euler().y, 15);
    EXPECT_LT(std::fabs(bus->rotation().to_euler().z), 3);  // stays upright
}

TEST_F(Physics, DisabledOrFrozenBusesTakeNoInput) {
    Object* bus = bus_on_flat();
    auto* vc = bus->get_component<VehicleController>();
    run(0.5);
    vc->set_enabled(false);
    drive({1, 0, 0}, 2);
    EXPECT_LT(std::fabs(kmh(bus)), 0.5f);
    EXPECT_LT(bus->position().length(), 0.2f);

    vc->set_enabled(true);
    drive({1, 0, 0}, 3);
    float moving = kmh(bus);
    EXPECT_GT(moving, 15);
    auto* rb = bus->get_component<Rigidbody>();
    rb->set_kinematic(true);  // frozen: it stops and cannot be driven
    Vec3 held = bus->position();
    drive({1, 0, 0}, 2);
    EXPECT_EQ(bus->position(), held);
    EXPECT_EQ(kmh(bus), 0);
    rb->set_kinematic(false);  // released: it drives on
    drive({1, 0, 0}, 3);
    EXPECT_GT(distance(held, bus->position()), 5);
}

TEST_F(Physics, EngineSoundFollowsSpeedAndTheSettingsAndLightsSwitch) {
    Object* bus = bus_on_flat();
    auto* vc = bus->get_component<VehicleController>();
    auto* engine_audio = bus->find_path("All Audio Sources/Engine")->get_component<AudioSource>();
    ASSERT_EQ(vc->engine_audio.get(), engine_audio);
    run(0.5);
    EXPECT_NEAR(engine_audio->pitch, vc->min_pitch, 1e-3);
    EXPECT_FLOAT_EQ(engine_audio->gain, vc->idle_volume);
    drive({1, 0, 0}, 8);
    EXPECT_GT(engine_audio->pitch, 1.0f);
    EXPECT_LT(engine_audio->pitch, vc->max_pitch);

    // Silenced as the race finish does it.
    vc->max_volume = vc->min_volume = vc->max_pitch = vc->min_pitch = vc->idle_volume = 0;
    run(0.1);
    EXPECT_EQ(engine_audio->gain, 0);
    EXPECT_EQ(engine_audio->pitch, 0);

    Object* low = bus->find_path("Lights/LowBeam");
    Object* high = bus->find_path("Lights/HighBeam");
    EXPECT_FALSE(low->active_self());
    vc->set_low_beam(true);
    vc->set_high_beam(true);
    EXPECT_TRUE(low->active_self());
    EXPECT_TRUE(high->active_self());
    vc->set_high_beam(false);
    EXPECT_FALSE(high->active_self());
}

// --- The on-screen controls ----------------------------------------------------------------------

json control(const std::string& name, float x0, float y0, float x1, float y1) {
    return {{"name", name},
            {"components",
             {{{"class", "UiRect"},
               {"anchor_min", {0, 0, 0}},
               {"anchor_max", {0, 0, 0}},
               {"offset_min", {x0, y0, 0}},
               {"offset_max", {x1, y1, 0}}}}}};
}

TEST_F(Physics, EachSchemeDrivesFromItsOwnControls) {
    json canvas = {
        {"name", "Canvas"},
        {"components",
         {{{"class", "Canvas"}, {"reference_width", 1280}, {"reference_height", 720}}}},
        {"children",
         {control("Gas", 1100, 50, 1250, 200),
          control("Brake", 900, 50, 1050, 200),
          {{"name", "SteerButtons"},
           {"children", {control("Left", 20, 50, 170, 200), control("Right", 200, 50, 350, 200)}}},
          control("Wheel", 50, 50, 350, 350),
          control("Stick", 50, 50, 350, 350)}},
    };
    canvas["components"].push_back({{"class", "MobileControlScheme"},
                                    {"accelerate_button", "Gas"},
                                    {"brake_button", "Brake"},
                                    {"steer_buttons", "SteerButtons"},
                                    {"steer_left_button", "SteerButtons/Left"},
                                    {"steer_right_button", "SteerButtons/Right"},
                                    {"steering_wheel", "Wheel"},
                                    {"joystick", "Stick"},
                                    {"steering_sensitivity", 2},
                                    {"tilt_sensitivity", 1.5f}});
    flat({canvas});
    Input& in = Input::get();
    in.set_screen_size(1280, 720);
    auto* scheme = MobileControlScheme::instance.get();
    ASSERT_NE(scheme, nullptr);
    auto frame = [&] {
        eng_->frame(1.0 / 60);
        in.end_frame();
    };

    // Touch buttons: the steering buttons are shown, the wheel and stick are not.
    EXPECT_TRUE(find("/Canvas/SteerButtons")->active_self());
    EXPECT_FALSE(find("/Canvas/Wheel")->active_self());
    in.touch_begin(1, {1150, 100, 0});
    in.touch_begin(2, {100, 100, 0});
    frame();
    EXPECT_EQ(scheme->output.throttle, 1);
    EXPECT_EQ(scheme->output.steer, -1);
    in.touch_end(1, {1150, 100, 0});
    in.touch_end(2, {100, 100, 0});
    frame();
    in.touch_begin(3, {950, 100, 0});  // brake/reverse
    frame();
    EXPECT_EQ(scheme->output.throttle, -1);
    in.touch_end(3, {950, 100, 0});
    frame();

    // Tilt: the accelerometer, scaled by its own sensitivity.
    MobileControlScheme::set_scheme(ControlScheme::tilt);
    EXPECT_FALSE(find("/Canvas/SteerButtons")->active_self());
    DriveInput::device().tilt = 0.3f;
    frame();
    EXPECT_FLOAT_EQ(scheme->output.steer, 0.45f);
    DriveInput::device().tilt = 0;

    // Steering wheel: dragged a quarter turn clockwise, it steers right; let go, it comes back.
    MobileControlScheme::set_scheme(ControlScheme::steering_wheel);
    EXPECT_TRUE(find("/Canvas/Wheel")->active_self());
    in.touch_begin(4, {200, 340, 0});  // top of the wheel (centre 200, 200)
    frame();
    in.touch_move(4, {340, 200, 0});  // to its right side
    frame();
    EXPECT_NEAR(scheme->wheel_angle, 90, 0.5f);
    EXPECT_NEAR(scheme->output.steer, 2 * 90.0f / 270, 1e-3);
    in.touch_end(4, {340, 200, 0});
    frame();
    run(1);
    EXPECT_EQ(scheme->wheel_angle, 0);

    // Joystick: up and to the left.
    MobileControlScheme::set_scheme(ControlScheme::joystick);
    EXPECT_FALSE(find("/Canvas/Gas")->active_self());
    in.touch_begin(5, {125, 275, 0});
    frame();
    EXPECT_NEAR(scheme->output.throttle, 0.5f, 1e-3);
    EXPECT_NEAR(scheme->output.steer, -1, 1e-3);  // -0.5 at sensitivity 2
    in.touch_end(5, {125, 275, 0});
    frame();

    // An unknown scheme falls back to the touch buttons.
    MobileControlScheme::scheme = 9;
    frame();
    EXPECT_EQ(MobileControlScheme::scheme, 0);
    EXPECT_TRUE(find("/Canvas/SteerButtons")->active_self());
}

TEST_F(Physics, TheBusDrivesFromTheSchemeAndTheKeyboardTogether) {
    Object* bus = bus_on_flat();
    run(0.5);
    DriveInput::device().throttle = 1;
    run(3);
    EXPECT_GT(kmh(bus), 15);
    DriveInput::device() = {};
    DriveInput::device().brake = 1;
    run(3);
    EXPECT_LT(std::fabs(kmh(bus)), 0.5f);
}

TEST_F(Physics, HandBrakeHoldsALoadedBusOnASlope) {
    // A 10% grade: the ground tilted about x, the bus facing up it.
    const Quat tilt = Quat::euler({-5.7f, 0, 0});
    auto on_slope = [&] {
        Content c(ZORVANE_CONTENT_DIR);
        c.add_scene("slope", {{"name", "slope"},
                              {"objects",
                               {{{"name", "Ground"},
                                 {"rotation", {-5.7, 0, 0}},
                                 {"components",
                                  {{{"class", "BoxCollider"},
                                    {"size", {400, 1, 400}},
                                    {"center", {0, -0.5, 0}}}}}}}}});
        open(std::move(c), "slope");
        return eng_->instantiate(TemplateRef{"proving_bus"}, {0, 0.2f, 0}, tilt);
    };
    DriveCommand hand;
    hand.hand_brake = true;

    // Let go, it rolls back down.
    Object* bus = on_slope();
    run(0.5);
    Vec3 start = bus->position();
    run(6);
    EXPECT_GT(distance(bus->position(), start), 3) << "the slope is not steep enough to show";

    // On the hand brake it stands, even with the accelerator pressed.
    bus = on_slope();
    drive(hand, 1);
    start = bus->position();
    drive(hand, 10);
    EXPECT_LT(distance(bus->position(), start), 0.05f);
    EXPECT_TRUE(bus->get_component<VehicleController>()->hand_brake);
    hand.throttle = 1;
    drive(hand, 3);
    EXPECT_LT(distance(bus->position(), start), 0.05f);
}

TEST_F(Physics, ReverseGearShowsTheLightsAndBeeps) {
    flat(json::array());
    Object* bus = eng_->instantiate(TemplateRef{"player_bus_0"}, {0, 0, 0}, Quat{});
    auto* v = bus->get_component<VehicleController>();
    Object* lights = eng_->create_object("Lamp", bus);
    lights->set_active(false);
    v->reverse_lights.push_back(ObjRef(lights));
    AudioSource* beep = v->reverse_audio.get();
    ASSERT_NE(beep, nullptr);
    run(0.5);
    EXPECT_FALSE(v->reversing);
    EXPECT_FALSE(lights->active_self());

    // Brake-then-reverse from rest backs the bus: the gear goes in.
    drive({-1, 0, 0}, 2);
    EXPECT_LT(kmh(bus), -3);
    EXPECT_TRUE(v->reversing);
    EXPECT_TRUE(lights->active_self());
    EXPECT_TRUE(beep->is_playing());
    // Standing on the brake keeps it in reverse.
    drive({0, 0, 1}, 2);
    EXPECT_TRUE(v->reversing);
    EXPECT_TRUE(beep->is_playing());
    // Driving forward takes it out.
    drive({1, 0, 0}, 2);
    EXPECT_GT(kmh(bus), 3);
    EXPECT_FALSE(v->reversing);
    EXPECT_FALSE(lights->active_self());
    EXPECT_FALSE(beep->is_playing());
    // Braking while rolling forward is not reverse, however hard.
    drive({-1, 0, 0}, 0.3);
    EXPECT_GT(kmh(bus), 0);
    EXPECT_FALSE(v->reversing);
}

TEST_F(Physics, SteeringSensitivitySpeedsKeysAndScalesTheStick) {
    flat({{{"name", "Controls"},
           {"components", {{{"class", "MobileControlScheme"}, {"steering_sensitivity", 2}}}}}});
    Object* bus = eng_->instantiate(TemplateRef{"proving_bus"}, {0, 0, 0}, Quat{});
    auto* v = bus->get_component<VehicleController>();
    run(0.2);
    // A key turns the wheels to full lock twice as fast (in a quarter second, not a half)...
    DriveInput::device().steer = 1;
    run(0.26);
    EXPECT_NEAR(v->steering, 1, 1e-4);
    // ...and let go they come back at the bus's own rate.
    DriveInput::device().steer = 0;
    run(0.26);
    EXPECT_NEAR(v->steering, 0.5f, 0.03f);
    run(0.3);
    EXPECT_NEAR(v->steering, 0, 1e-4);
    // The stick's deflection is doubled.
    DriveInput::device().steer = -0.3f;
    DriveInput::device().steer_analog = true;
    run(1);
    EXPECT_NEAR(v->steering, -0.6f, 1e-4);
    DriveInput::device() = {};
}

// --- Paths, the AI and the autopilot -----------------------------------------------------------

TEST_F(Physics, PathFollowerGoesRoundItsLoopAndWaitsWhilePaused) {
    flat({{{"name", "Loop"},
           {"components",
            {{{"class", "WaypointPath"},
              {"points", {{0, 0, 0}, {40, 0, 0}, {40, 0, 10}, {0, 0, 10}}}}}}},
          {{"name", "Car"},
           {"position", {0, 0, 0}},
           {"components", {{{"class", "PathFollower"}, {"path", "/Loop"}, {"speed", 10}}}}}});
    Object* car = find("/Car");
    auto* follower = car->get_component<PathFollower>();
    run(2);  // the first frame starts it
    EXPECT_NEAR(follower->distance, 10 * (2 - 1.0 / 60), 0.2f);
    EXPECT_NEAR(car->position().z, 0, 1e-4);
    EXPECT_NEAR(car->rotation().forward().x, 1, 1e-3);
    follower->pause();
    Vec3 held = car->position();
    run(3);
    EXPECT_EQ(car->position(), held);
    follower->resume();
    run(8.5);  // 85 m more: once round the 100 m loop and on
    EXPECT_NEAR(follower->distance, 10 * (2 - 1.0 / 60) + 85 - 100, 0.2f);
    EXPECT_NEAR(car->position().x, follower->distance, 0.2f);
}

// A follower faces along its path in the world whatever turns it or the object it rides on
// between steps.
TEST_F(Physics, PathFollowerFacesItsWayAfterItOrItsParentIsTurned) {
    json loop = {{"name", "Loop"},
                 {"components",
                  {{{"class", "WaypointPath"},
                    {"points", {{0, 0, 0}, {400, 0, 0}, {400, 0, 10}, {0, 0, 10}}}}}}};
    json follower = {{"class", "PathFollower"}, {"path", "/Loop"}, {"speed", 10}};
    json car_object = {{"name", "Car"}, {"components", json::array({follower})}};
    json convoy_object = {{"name", "Convoy"}, {"children", json::array({car_object})}};
    flat(json::array({loop, convoy_object}));
    Object* convoy = find("/Convoy");
    Object* car = find("/Convoy/Car");
    ASSERT_NE(car, nullptr);
    run(1);
    EXPECT_NEAR(car->rotation().forward().x, 1, 1e-3);
    convoy->set_rotation(Quat::euler({0, 90, 0}));
    run(0.1);
    EXPECT_NEAR(car->rotation().forward().x, 1, 1e-3) << "after the parent turned";
    car->set_rotation(Quat::euler({0, -40, 0}));
    run(0.1);
    EXPECT_NEAR(car->rotation().forward().x, 1, 1e-3) << "after it was turned";
    convoy->set_rotation(Quat::euler({0, 0, 0}));
    run(0.1);
    EXPECT_NEAR(car->rotation().forward().x, 1, 1e-3) << "after the parent turned back";
}

TEST_F(Physics, StopZoneHoldsThePathCarWhileTheBusIsInside) {
    proving_ground();
    run(1);
    Object* car = find("/Car");
    auto* follower = car->get_component<PathFollower>();
    Object* bus = find("/Bus");
    bus->set_position(car->find_child("StopZone")->position());
    bus->set_rotation(car->rotation());
    run(0.2);
    EXPECT_TRUE(follower->paused);
    Vec3 held = car->position();
    run(2);
    EXPECT_EQ(car->position(), held);
    bus->set_position({0, 0, 0});
    run(0.2);
    EXPECT_FALSE(follower->paused);
    run(1);
    EXPECT_GT(distance(car->position(), held), 5);
}

TEST_F(Physics, AiBusLapsInItsLaneAndObeysItsSpeedLimit) {
    proving_ground();
    Object* ai = find("/AiBus");
    auto* control = ai->get_component<AiVehicleController>();
    Polyline lane = find("/AiLane")->get_component<WaypointPath>()->line();
    float travelled = 0, worst = 0, top = 0;
    float last = lane.project(ai->position());
    for (int i = 0; i < 60 * 60; ++i) {
        eng_->frame(1.0 / 60);
        float now = lane.project(ai->position());
        float step = now - last;
        if (step < -lane.length() / 2) step += lane.length();
        travelled += step;
        last = now;
        worst = std::max(worst, distance(ai->position(), lane.at(now)));
        top = std::max(top, kmh(ai));
    }
    EXPECT_GT(travelled, lane.length());  // a whole lap
    EXPECT_LT(worst, 1.75f);              // never out of its lane
    EXPECT_LE(top, 61);

    control->max_speed = 30;
    run(10);
    top = 0;
    for (int i = 0; i < 60 * 20; ++i) {
        eng_->frame(1.0 / 60);
        top = std::max(top, kmh(ai));
    }
    EXPECT_LE(top, 31);
    EXPECT_GT(top, 20);

    control->set_enabled(false);  // no more input: it rolls to a stop
    run(40);
    EXPECT_LT(std::fabs(kmh(ai)), 1);
}

TEST_F(Physics, AutopilotDrivesTheRoadsToTheGateAndStopsInside) {
    proving_ground();
    Object* bus = find("/Bus");
    Object* gate = find("/Gate200");
    auto* pilot = bus->add_component<Autopilot>();
    int calls = 0;
    bool arrived = false;
    ASSERT_TRUE(pilot->drive_to(*gate, [&](bool ok) {
        ++calls;
        arrived = ok;
    }));
    float path = 0;
    Vec3 last = bus->position();
    for (int i = 0; i < 60 * 90 && !calls; ++i) {
        eng_->frame(1.0 / 60);
        path += distance(last, bus->position());
        last = bus->position();
    }
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(arrived);
    EXPECT_EQ(pilot->state(), Autopilot::State::arrived);
    EXPECT_TRUE(PhysicsWorld::find(*eng_)->in_trigger(*gate, *bus));
    EXPECT_NEAR(path, 200, 15);
    EXPECT_EQ(gate->get_component<ContactCounter>()->trigger_enters, 1);
    run(2);  // it holds the bus there
    EXPECT_LT(std::fabs(kmh(bus)), 0.5f);
    EXPECT_TRUE(PhysicsWorld::find(*eng_)->in_trigger(*gate, *bus));
}

TEST_F(Physics, RoadGraphKeepsOneWayStreetsAndFailsWithoutAWay) {
    json links = json::array();
    for (auto [from, to, one_way] :
         {std::tuple{0, 1, true}, {1, 2, false}, {2, 3, false}, {3, 0, false}, {4, 9, false}})
        links.push_back({{"from", from}, {"to", to}, {"one_way", one_way}});
    json graph_component = {
        {"class", "RoadGraph"},
        {"nodes", {{0, 0, 0}, {100, 0, 0}, {100, 0, 100}, {0, 0, 100}, {500, 0, 500}}},
        {"links", links}};
    json roads = {{"name", "Roads"}, {"components", json::array({graph_component})}};
    json target = {{"name", "Target"}, {"position", {0, 0, 50}}};
    flat({roads, target});
    auto* graph = RoadGraph::instance.get();
    ASSERT_NE(graph, nullptr);
    // From the middle of the one-way street, heading back against it: round the block.
    auto route = graph->route({50, 0, 0}, {-1, 0, 0}, {0, 0, 50});
    ASSERT_EQ(route.size(), 4u);
    EXPECT_EQ(route[0], (Vec3{100, 0, 0}));
    EXPECT_EQ(route[1], (Vec3{100, 0, 100}));
    EXPECT_EQ(route[2], (Vec3{0, 0, 100}));
    EXPECT_EQ(route[3], (Vec3{0, 0, 50}));

    // No bus to drive, no graph: a clear failure, reported once.
    Object* lone = eng_->instantiate(TemplateRef{"proving_bus"}, {900, 0, 900}, Quat{});
    graph->object().set_active(false);
    auto* pilot = lone->add_component<Autopilot>();
    int failures = 0;
    EXPECT_FALSE(pilot->drive_to(*find("/Target"), [&](bool ok) { failures += ok ? 0 : 1; }));
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(pilot->state(), Autopilot::State::failed);
}

// The road search as first written: every node scanned for the cheapest each round, every link
// scanned for the ones leaving it. The quick search must give the same way, tie for tie.
std::vector<Vec3> route_by_scanning(const std::vector<Vec3>& world,
                                    const std::vector<RoadLink>& links, const Vec3& from,
                                    const Vec3& forward, const Vec3& to) {
    auto flat_dir = [](Vec3 v) {
        v.y = 0;
        return v.normalized();
    };
    const size_t n = world.size();
    std::vector<const RoadLink*> usable;
    for (auto& l : links)
        if (l.from >= 0 && l.to >= 0 && static_cast<size_t>(l.from) < n &&
            static_cast<size_t>(l.to) < n && l.from != l.to)
            usable.push_back(&l);
    if (usable.empty()) return {};
    struct Near {
        size_t link = 0;
        float t = 0;
        Vec3 point;
        float distance = std::numeric_limits<float>::max();
    };
    auto nearest = [&](const Vec3& p) {
        Near best;
        for (size_t i = 0; i < usable.size(); ++i) {
            Vec3 a = world[static_cast<size_t>(usable[i]->from)];
            Vec3 b = world[static_cast<size_t>(usable[i]->to)];
            Vec3 ab{b.x - a.x, 0, b.z - a.z}, ap{p.x - a.x, 0, p.z - a.z};
            float len2 = dot(ab, ab);
            float t = len2 > 0 ? std::clamp(dot(ap, ab) / len2, 0.0f, 1.0f) : 0;
            Vec3 q = a + (b - a) * t;
            float d = distance(Vec3{p.x, 0, p.z}, Vec3{q.x, 0, q.z});
            if (d < best.distance) best = {i, t, q, d};
        }
        return best;
    };
    Near start = nearest(from), goal = nearest(to);
    Vec3 heading = flat_dir(forward);
    constexpr float kNone = std::numeric_limits<float>::max();
    std::vector<float> cost(n, kNone);
    std::vector<int> prev(n, -1);
    const RoadLink& sl = *usable[start.link];
    auto seed = [&](int node, int other) {
        Vec3 dir = flat_dir(world[static_cast<size_t>(node)] - world[static_cast<size_t>(other)]);
        float c =
            distance(from, world[static_cast<size_t>(node)]) + (dot(dir, heading) < 0 ? 60 : 0);
        cost[static_cast<size_t>(node)] = std::min(cost[static_cast<size_t>(node)], c);
    };
    seed(sl.to, sl.from);
    if (!sl.one_way) seed(sl.from, sl.to);
    std::vector<bool> done(n, false);
    for (size_t round = 0; round < n; ++round) {
        size_t u = n;
        for (size_t i = 0; i < n; ++i)
            if (!done[i] && cost[i] < kNone && (u == n || cost[i] < cost[u])) u = i;
        if (u == n) break;
        done[u] = true;
        for (const RoadLink* l : usable) {
            auto relax = [&](int a, int b) {
                if (static_cast<size_t>(a) != u) return;
                float c = cost[u] + distance(world[u], world[static_cast<size_t>(b)]);
                if (c < cost[static_cast<size_t>(b)]) {
                    cost[static_cast<size_t>(b)] = c;
                    prev[static_cast<size_t>(b)] = static_cast<int>(u);
                }
            };
            relax(l->from, l->to);
            if (!l->one_way) relax(l->to, l->from);
        }
    }
    const RoadLink& gl = *usable[goal.link];
    float best = kNone;
    int last = -1;
    auto finish = [&](int node) {
        float c = cost[static_cast<size_t>(node)];
        if (c == kNone) return;
        c += distance(world[static_cast<size_t>(node)], goal.point);
        if (c < best) {
            best = c;
            last = node;
        }
    };
    finish(gl.from);
    if (!gl.one_way) finish(gl.to);
    std::vector<Vec3> out;
    if (start.link == goal.link) {
        Vec3 along = flat_dir(goal.point - start.point);
        bool allowed = goal.t > start.t || !sl.one_way;
        if (allowed && dot(along, heading) >= 0 && distance(from, goal.point) <= best) last = -2;
    }
    if (last == -1) return {};
    if (last >= 0) {
        for (int k = last; k >= 0; k = prev[static_cast<size_t>(k)])
            out.push_back(world[static_cast<size_t>(k)]);
        std::reverse(out.begin(), out.end());
    }
    out.push_back(goal.point);
    if (distance(goal.point, to) > 0.5f) out.push_back(to);
    return out;
}

TEST_F(Physics, RoadGraphFindsTheSameWayAsAFullScanOnAGridFullOfTies) {
    // A 6 x 6 grid of blocks: many ways of equal length between two crossings, some one-way
    // streets, a link to a missing node and a loop link, all to be ignored.
    constexpr int kSide = 6;
    json nodes = json::array();
    for (int z = 0; z < kSide; ++z)
        for (int x = 0; x < kSide; ++x) nodes.push_back({x * 80, 0, z * 80});
    json links = json::array();
    for (int z = 0; z < kSide; ++z)
        for (int x = 0; x < kSide; ++x) {
            int i = z * kSide + x;
            if (x + 1 < kSide)
                links.push_back({{"from", i}, {"to", i + 1}, {"one_way", (i % 7) == 3}});
            if (z + 1 < kSide)
                links.push_back({{"from", i + kSide}, {"to", i}, {"one_way", (i % 5) == 1}});
        }
    links.push_back({{"from", 2}, {"to", 99}, {"one_way", false}});
    links.push_back({{"from", 4}, {"to", 4}, {"one_way", false}});
    json graph_component = {{"class", "RoadGraph"}, {"nodes", nodes}, {"links", links}};
    json roads = {{"name", "Roads"},
                  {"position", {-200, 0, -200}},
                  {"components", json::array({graph_component})}};
    flat({roads});
    RoadGraph* graph = RoadGraph::instance.get();
    ASSERT_NE(graph, nullptr);
    auto world_nodes = [&] {
        std::vector<Vec3> w;
        for (const Vec3& p : graph->nodes) w.push_back(graph->object().transform_point(p));
        return w;
    };
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> coord(-260, 260), angle(0, 6.2831853f);
    // The graph keeps the last way and goal it was asked for: asked the same again, from another
    // place to the same goal, or the same after the graph changed, it answers as a fresh search.
    Vec3 last_from, last_forward, last_to;
    auto check = [&](const char* when) {
        const std::vector<Vec3> world = world_nodes();
        std::vector<Vec3> out;
        for (int trial = 0; trial < 300; ++trial) {
            Vec3 from{coord(rng), 0, coord(rng)}, to{coord(rng), 0, coord(rng)};
            if (trial % 3 == 0)
                to = world[static_cast<size_t>(trial) % world.size()];  // on a crossing
            else if (trial % 3 == 1)
                to = last_to;
            float a = angle(rng);
            Vec3 forward{std::sin(a), 0, std::cos(a)};
            if (trial == 0 && last_to != Vec3{}) {  // what was asked before the change
                from = last_from;
                forward = last_forward;
                to = last_to;
            }
            const std::vector<Vec3> expected =
                route_by_scanning(world, graph->links, from, forward, to);
            for (int again = 0; again < 2; ++again) {
                graph->route(from, forward, to, out);
                ASSERT_EQ(out, expected) << when << ", trial " << trial << ", asked " << again;
            }
            last_from = from;
            last_forward = forward;
            last_to = to;
        }
    };
    check("as placed");
    // What the graph is worked out from changes: its object turns, a node moves, a link goes.
    graph->object().set_rotation(Quat::euler({0, 30, 0}));
    check("turned");
    graph->nodes[7] = {100, 0, 30};
    check("a node moved");
    graph->links.erase(graph->links.begin() + 10);
    check("a link gone");
}

// A line asked for places in any order (ahead, behind, round the loop, off either end) answers as
// a line asked only once does: nothing it keeps from one look-up to the next leaks into the next.
TEST(PolylineTest, PlacesDoNotDependOnWhatWasAskedBefore) {
    const std::vector<Vec3> points{{0, 1, 0}, {10, 1, 0}, {10, 1, 0}, {10, 3, 5}, {0, 1, 25}};
    for (bool closed : {false, true}) {
        Polyline line(points, closed);
        const float far = line.length() * 3 + 7;
        for (float d : {0.0f, 3.0f, 9.99f, 10.0f, 12.0f, 4.0f, 40.0f, -3.0f, far, 14.9f, 15.0f,
                        15.01f, 2.0f, -far, 26.0f, 25.9f, 0.5f}) {
            const Polyline fresh(points, closed);
            Vec3 dir, fresh_dir;
            const Vec3 p = line.at(d, dir);
            const Vec3 q = fresh.at(d, fresh_dir);
            EXPECT_EQ(std::memcmp(&p, &q, sizeof p), 0) << "closed " << closed << ", at " << d;
            EXPECT_EQ(std::memcmp(&dir, &fresh_dir, sizeof dir), 0)
                << "closed " << closed << ", " << d;
            const Vec3 alone = Polyline(points, closed).direction(d);
            EXPECT_EQ(std::memcmp(&alone, &fresh_dir, sizeof dir), 0) << closed << ", " << d;
            // The turn to a place 12 m on (within a segment or across), as the two directions
            // give it.
            const float turn = line.turn(d, d + 12);
            const float by_directions = std::acos(
                std::clamp(dot(fresh.direction(d), fresh.direction(d + 12)), -1.0f, 1.0f));
            EXPECT_EQ(std::memcmp(&turn, &by_directions, sizeof turn), 0)
                << "closed " << closed << ", turn at " << d;
        }
        EXPECT_NEAR(line.turn(3, 12), 3.14159265f / 2, 1e-5f);
        EXPECT_EQ(line.turn(1, 9), line.turn(2, 3));
        // A few places worked out by hand: 10 m along the x axis, then 5 m up the z axis.
        EXPECT_NEAR(distance(line.at(12), {10, 1.8f, 2}), 0, 1e-4f);
        EXPECT_NEAR(distance(line.direction(12), {0, 0, 1}), 0, 1e-6f);
        EXPECT_NEAR(distance(line.at(3), {3, 1, 0}), 0, 1e-5f);
        EXPECT_NEAR(line.project({4, 0, -2}), 4, 1e-5f);
        EXPECT_NEAR(line.project({11, 0, 4}), 14, 1e-5f);
    }
    EXPECT_NEAR(distance(Polyline(points, false).at(-5), points[0]), 0, 1e-6f);
    EXPECT_NEAR(distance(Polyline(points, true).at(-5),
                         Polyline(points, true).at(Polyline(points, true).length() - 5)),
                0, 1e-4f);
}

}  // namespace
