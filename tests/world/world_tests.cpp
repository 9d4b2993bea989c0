// The city's props on small scenes built here: lights, stop zones, spinning props, waypoint cars,
// pedestrians, sirens, doors, gates and self-removing objects.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/Game.h"
#include "core/GameManager1.h"
#include "platform/anim/Animator.h"
#include "platform/audio/Audio.h"
#include "platform/path/Path.h"
#include "platform/physics/Physics.h"
#include "world/moving_car.h"
#include "world/rotating.h"
#include "world/trafic_light.h"

using namespace engine;
using nlohmann::json;

namespace {

json obj(const std::string& name, json components = json::array(), json children = json::array(),
         json position = {0, 0, 0}) {
    return {
        {"name", name}, {"position", position}, {"components", components}, {"children", children}};
}

json tagged(json o, const std::string& tag) {
    o["tag"] = tag;
    return o;
}

json comp(const std::string& cls, json fields = json::object()) {
    fields["class"] = cls;
    return fields;
}

json box(json size, bool trigger = false) {
    return comp("BoxCollider", {{"size", size}, {"is_trigger", trigger}});
}

json kinematic() {
    return comp("Rigidbody", {{"is_kinematic", true}, {"use_gravity", false}});
}

class World : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { register_all_classes(); }
    // A fresh engine for every test: its class-wide values start where the game's do.
    void SetUp() override {
        store_ = ProgressStore::in_memory();
        Content c(ZORVANE_CONTENT_DIR);
        // The explosion every test car names.
        c.add_template("boom", {{"name", "boom"}, {"object", {{"name", "Boom"}}}});
        eng_ = std::make_unique<Engine>(std::move(c), *store_);
    }

    // Loads a scene of these objects in place of the current one.
    Engine& open(json objects) {
        eng_->content().add_scene("world", {{"name", "world"}, {"objects", objects}});
        EXPECT_TRUE(eng_->load_scene_now("world"));
        return *eng_;
    }
    // One frame per physics step.
    void steps(int n) {
        for (int i = 0; i < n; ++i) eng_->frame(0.02);
    }
    void seconds(double s) { steps(static_cast<int>(s * 50 + 0.5)); }
    Object* find(const std::string& path) {
        for (auto& r : eng_->scene().roots()) {
            if (r->path() == path) return r.get();
            if (path.rfind(r->path() + "/", 0) == 0)
                return r->find_path(path.substr(r->path().size() + 1));
        }
        return nullptr;
    }
    bool shown(const std::string& path) {
        Object* o = find(path);
        return o && o->active_in_hierarchy();
    }
    // Where a kinematic "Player" body stands; the physics reports it against the props.
    void put_bus(const Vec3& p) { find("/Bus")->set_position(p); }
    // Drives a dynamic bus towards -x, step by step, until the condition holds (at most 1 s).
    template <typename F>
    void push_bus_until(F condition) {
        auto* rb = find("/Bus")->get_component<Rigidbody>();
        for (int i = 0; i < 50 && !condition(); ++i) {
            rb->set_velocity({-5, 0, 0});
            steps(1);
        }
        ASSERT_TRUE(condition());
    }

    std::unique_ptr<ProgressStore> store_;
    std::unique_ptr<Engine> eng_;
};

json moving_bus(json position) {
    return tagged(
        obj("Bus", {comp("Rigidbody", {{"mass", 1000}, {"use_gravity", false}}), box({2, 2, 2})},
            json::array(), position),
        "Player");
}

json bus_at(json position) {
    return tagged(obj("Bus", {kinematic(), box({2, 2, 2})}, json::array(), position), "Player");
}

// --- Traffic lights -----------------------------------------------------------------------------

json light(float start) {
    return obj("Light",
               {comp("trafic_light", {{"lighting_time", start},
                                      {"green_light", "Green"},
                                      {"yellow_light", "Yellow"},
                                      {"red_light", "Red"}})},
               {obj("Green"), obj("Yellow"), obj("Red")});
}

TEST_F(World, TheLightsTimetableByPhaseWithItsBoundariesAndReset) {
    struct Case {
        float start;
        double frame;  // one frame of this many seconds
        const char* lamp;
        bool red;
        float clock_after;
    };
    // Exact binary fractions, so the boundaries are met exactly.
    for (Case c : {Case{1, 0.5, "Green", false, 1.5f}, Case{4.5f, 0.5, "Green", false, 5},
                   Case{6, 0.25, "Yellow", false, 6.25f}, Case{6.5f, 0.5, "Yellow", false, 7},
                   Case{7, 0.25, "Red", true, 7.25f}, Case{12.5f, 0.5, "Red", true, 13},
                   Case{13, 0.25, "Yellow", false, 13.25f}, Case{14.5f, 0.5, "Yellow", false, 15},
                   Case{14.75f, 0.5, "Green", true, 1}}) {
        SCOPED_TRACE(c.start);
        // The red flag is left as it stood when the clock runs past 15.
        GameManager1::is_light_red = c.red;
        open({light(c.start)});
        eng_->frame(c.frame);
        for (const char* lamp : {"Green", "Yellow", "Red"})
            EXPECT_EQ(shown(std::string("/Light/") + lamp), std::string(lamp) == c.lamp) << lamp;
        EXPECT_EQ(GameManager1::is_light_red, c.red);
        EXPECT_FLOAT_EQ(find("/Light")->get_component<trafic_light>()->lighting_time,
                        c.clock_after);
    }
}

TEST_F(World, ALightCyclesFourteenSecondsAndStandsWhilePaused) {
    open({light(1)});
    auto phase_at = [&](double t) {
        while (eng_->time() < t - 1e-9) eng_->frame(0.25);
        return shown("/Light/Green") ? 'G' : shown("/Light/Yellow") ? 'Y' : 'R';
    };
    EXPECT_EQ(phase_at(3.75), 'G');   // clock 4.75
    EXPECT_EQ(phase_at(5.75), 'Y');   // 6.75
    EXPECT_EQ(phase_at(11.75), 'R');  // 12.75
    EXPECT_EQ(phase_at(13.75), 'Y');  // 14.75
    EXPECT_EQ(phase_at(14.25), 'G');  // past 15: back to 1
    EXPECT_EQ(phase_at(18.25), 'G');  // 5
    EXPECT_EQ(phase_at(20.25), 'Y');  // 7
    EXPECT_EQ(phase_at(20.5), 'R');
    eng_->set_time_scale(0);
    for (int i = 0; i < 100; ++i) eng_->frame(0.25);
    EXPECT_EQ(phase_at(0), 'R');
    EXPECT_TRUE(GameManager1::is_light_red);
    EXPECT_FLOAT_EQ(find("/Light")->get_component<trafic_light>()->lighting_time, 7.25f);
}

// --- Spinning props ------------------------------------------------------------------------------

float yaw(Object* o) {
    return o->rotation().to_euler().y;
}

TEST_F(World, APropTurnsByItsAnglePerFrameEvenPausedButNotDuringRed) {
    open({obj("Fan", {comp("rotating", {{"yAngle", 5}, {"is_self", true}})})});
    Object* fan = find("/Fan");
    eng_->frame(1.0 / 30);
    eng_->frame(1.0 / 120);  // a short frame turns as far as a long one
    EXPECT_NEAR(yaw(fan), 10, 1e-3);
    eng_->set_time_scale(0);
    eng_->frame(1.0 / 60);
    EXPECT_NEAR(yaw(fan), 15, 1e-3);
    GameManager1::is_light_red = true;
    eng_->frame(1.0 / 60);
    EXPECT_NEAR(yaw(fan), 15, 1e-3);
    GameManager1::is_light_red = false;
    eng_->frame(1.0 / 60);
    EXPECT_NEAR(yaw(fan), 20, 1e-3);
}

TEST_F(World, OwnAxesAndWorldAxesDiffer) {
    // Tipped 90 degrees about x (facing down), one prop turns about its own y, one about the
    // world's.
    json own = obj("Own", {comp("rotating", {{"yAngle", 10}, {"is_self", true}})});
    own["rotation"] = {90, 0, 0};
    json world = obj("World", {comp("rotating", {{"yAngle", 10}})});
    world["rotation"] = {90, 0, 0};
    open({own, world});
    eng_->frame(1.0 / 60);
    const float s = std::sin(10 * 3.14159265f / 180), c = std::cos(10 * 3.14159265f / 180);
    Quat w = find("/World")->rotation();
    EXPECT_NEAR(w.forward().y, -1, 1e-4);  // still facing down, turned about the vertical
    EXPECT_NEAR(w.right().z, -s, 1e-4);
    Quat o = find("/Own")->rotation();
    EXPECT_NEAR(o.forward().x, s, 1e-4);  // its nose swings off the vertical
    EXPECT_NEAR(o.forward().y, -c, 1e-4);
    EXPECT_NEAR(o.right().y, s, 1e-4);
}

TEST_F(World, ATyreThatComesOffStopsAfterItsWaitAndSpinsAgainAfterReactivation) {
    open(
        {obj("Tyre",
             {comp("rotating",
                   {{"xAngle", 4}, {"is_self", true}, {"is_tyre_off", true}, {"wait_time", 3}})})});
    auto* r = find("/Tyre")->get_component<rotating>();
    seconds(2.9);
    EXPECT_FLOAT_EQ(r->xAngle, 4);
    seconds(0.2);
    EXPECT_FLOAT_EQ(r->xAngle, 0);
    Quat still = find("/Tyre")->rotation();
    seconds(1);
    EXPECT_EQ(find("/Tyre")->rotation(), still);
    find("/Tyre")->set_active(false);
    EXPECT_FLOAT_EQ(r->xAngle, 4);
    find("/Tyre")->set_active(true);
    seconds(2.9);
    EXPECT_FLOAT_EQ(r->xAngle, 4);
    EXPECT_FALSE(find("/Tyre")->rotation() == still);
    seconds(0.2);
    EXPECT_FLOAT_EQ(r->xAngle, 0);
}

// --- Stop zones ---------------------------------------------------------------------------------

json vehicle(bool follower) {
    json comps = {comp("Rigidbody", {{"is_kinematic", true}, {"use_gravity", false}}),
                  box({2, 1, 4})};
    if (follower) comps.push_back(comp("PathFollower", {{"path", "/Lane"}, {"speed", 5}}));
    return obj("Van", comps,
               {obj("Zone", {box({4, 3, 6}, true), comp("stop_me")}, json::array(), {0, 0, 5})},
               {0, 0.5, 0});
}

TEST_F(World, TheBusInAStopZoneHoldsItsVehicleAndLeavingTurnsGravityOn) {
    for (bool with_follower : {true, false}) {
        SCOPED_TRACE(with_follower);
        open({obj("Lane", {comp("WaypointPath",
                                {{"points", {{0, 0.5, 0}, {0, 0.5, 500}}}, {"loop", false}})}),
              vehicle(with_follower), bus_at({50, 1, 0})});
        auto* body = find("/Van")->get_component<Rigidbody>();
        auto* follower = find("/Van")->get_component<PathFollower>();
        steps(2);
        Vec3 van = find("/Van")->position();
        put_bus(van + Vec3{0, 0.5, 5});
        steps(2);
        if (follower) {
            EXPECT_TRUE(follower->paused);
            Vec3 held = find("/Van")->position();
            steps(20);
            EXPECT_EQ(find("/Van")->position(), held);
        }
        EXPECT_FALSE(body->use_gravity);
        // Another tag changes nothing.
        find("/Bus")->set_tag("Untagged");
        put_bus({50, 1, 0});
        steps(2);
        EXPECT_FALSE(body->use_gravity);
        if (follower) {
            EXPECT_TRUE(follower->paused);
        }
        find("/Bus")->set_tag("Player");
        put_bus(find("/Van")->position() + Vec3{0, 0.5, 5});
        steps(2);
        put_bus({50, 1, 0});
        steps(2);
        EXPECT_TRUE(body->use_gravity);
        if (follower) {
            EXPECT_FALSE(follower->paused);
        }
    }
}

// --- Waypoint cars -------------------------------------------------------------------------------

json waypoint(const std::string& name, json position, float heading = 0) {
    json o = obj(name, json::array(), json::array(), position);
    o["rotation"] = {0, heading, 0};
    return o;
}

// A waypoint car; `volume` is an extra collider on it (its trigger ahead).
json car(json points, int start, json volume = nullptr) {
    json comps = {kinematic(), box({2, 1.5, 4}),
                  comp("moving_car", {{"drons_moves_point", points},
                                      {"start_point", start},
                                      {"explosion_particle", "boom"},
                                      {"explosion_sound", "explosion"}}),
                  comp("AudioSource")};
    if (!volume.is_null()) comps.push_back(volume);
    return tagged(obj("Car", comps), "car");
}

TEST_F(World, ACarStartsOnItsWaypointAndStandsUntilTheCarsAreSetMoving) {
    open({waypoint("P0", {0, 0, 0}), waypoint("P1", {0, 0, 100}, 90), car({"/P0", "/P1"}, 1)});
    Object* c = find("/Car");
    steps(1);
    EXPECT_EQ(c->position(), (Vec3{0, 0, 100}));
    EXPECT_NEAR(yaw(c), 90, 1e-3);
    steps(10);
    EXPECT_EQ(c->position(), (Vec3{0, 0, 100}));
}

TEST_F(World, ACarDrivesSixToThirteenUnitsASecondAndTakesEachWaypointsTurn) {
    open({waypoint("P0", {0, 0, 0}), waypoint("P1", {0, 0, 40}, 90),
          waypoint("P2", {100, 0, 40}, 180), car({"/P0", "/P1", "/P2"}, 0)});
    auto* m = find("/Car")->get_component<moving_car>();
    Object* c = find("/Car");
    steps(1);
    moving_car::stop_moving = true;
    steps(1);  // standing on its first waypoint: it takes the next one
    EXPECT_EQ(m->count, 1);
    EXPECT_EQ(c->position(), (Vec3{0, 0, 0}));
    float z = 0;
    bool low = false, high = false;
    for (int i = 0; i < 1000 && c->position().z < 40; ++i) {
        steps(1);
        float moved = c->position().z - z;
        z = c->position().z;
        EXPECT_GE(m->speed, 6);
        EXPECT_LE(m->speed, 13);
        EXPECT_EQ(m->speed, std::floor(m->speed));
        low |= m->speed == 6;
        high |= m->speed == 13;
        if (z < 40) {
            EXPECT_NEAR(moved, m->speed * 0.02f, 1e-3);
        }
    }
    EXPECT_TRUE(low && high);
    EXPECT_EQ(c->position(), (Vec3{0, 0, 40}));  // never past the waypoint
    EXPECT_NEAR(yaw(c), 90, 1e-3);
    EXPECT_EQ(m->count, 2);
    EXPECT_EQ(m->temp.get(), find("/P2"));
    steps(1);
    EXPECT_GT(c->position().x, 0);
    EXPECT_FLOAT_EQ(c->position().z, 40);
}

TEST_F(World, MissingWaypointsAreSkippedOneStepEachAndASingleWaypointHoldsTheCar) {
    open({waypoint("P0", {0, 0, 0}), waypoint("P1", {0, 0, 1}), car({"/P0", "/P1"}, 0)});
    auto* m = find("/Car")->get_component<moving_car>();
    Object* c = find("/Car");
    // P0, two gaps, P1.
    m->drons_moves_point = {ObjRef(find("/P0")), ObjRef(), ObjRef(), ObjRef(find("/P1"))};
    steps(1);
    moving_car::stop_moving = true;
    steps(1);  // on P0: count 1 is missing
    EXPECT_EQ(m->count, 1);
    EXPECT_EQ(m->temp.get(), find("/P0"));
    steps(1);
    EXPECT_EQ(m->count, 2);
    EXPECT_EQ(c->position(), (Vec3{0, 0, 0}));
    steps(1);
    EXPECT_EQ(m->count, 3);
    EXPECT_EQ(m->temp.get(), find("/P1"));
    steps(1);
    EXPECT_GT(c->position().z, 0);

    open({waypoint("Only", {30, 0, 0}), waypoint("Away", {0, 0, 0}), car({"/Only"}, 0)});
    m = find("/Car")->get_component<moving_car>();
    steps(1);
    find("/Car")->set_position({0, 0, 0});
    moving_car::stop_moving = true;
    seconds(10);
    EXPECT_EQ(find("/Car")->position(), (Vec3{30, 0, 0}));
    EXPECT_EQ(m->count, 0);

    // A start point that names no waypoint leaves the car standing where it was placed.
    open({waypoint("P0", {30, 0, 0}), car({"/P0"}, 4)});
    moving_car::stop_moving = true;
    steps(20);
    EXPECT_EQ(find("/Car")->position(), (Vec3{0, 0, 0}));
}

TEST_F(World, ACarMeetingACarDuringRedStopsThemAllAndOutsideRedStartsThem) {
    // The car's volume reaches ahead of it; a standing "car" body waits there.
    json ahead = box({2, 2, 3}, true);
    ahead["center"] = {0, 1, 4};
    json blocker =
        tagged(obj("Blocker", {kinematic(), box({2, 2, 1})}, json::array(), {0, 1, 30}), "car");
    open({waypoint("P0", {0, 0, 0}), waypoint("P1", {0, 0, 200}), car({"/P0", "/P1"}, 0, ahead),
          blocker});
    Object* c = find("/Car");
    moving_car::stop_moving = true;
    GameManager1::is_light_red = true;
    for (int i = 0; i < 400 && moving_car::stop_moving; ++i) steps(1);
    EXPECT_FALSE(moving_car::stop_moving);
    float held = c->position().z;
    EXPECT_GT(held, 22);
    EXPECT_LT(held, 30);
    steps(50);
    EXPECT_EQ(c->position().z, held);
    // Still overlapping: the first step outside red sets every car going.
    GameManager1::is_light_red = false;
    steps(1);
    EXPECT_TRUE(moving_car::stop_moving);
    // Another tag neither stops nor starts them.
    find("/Blocker")->set_tag("wall");
    find("/Blocker")->set_position({0, 1, c->position().z + 6});
    GameManager1::is_light_red = true;
    steps(3);
    EXPECT_TRUE(moving_car::stop_moving);
}

TEST_F(World, RammingAStandingCarExplodesItAndItComesBackWhereItWas) {
    json c = car({"/P0", "/P1"}, 0);
    c["components"].push_back(comp("ContactCounter"));
    open({waypoint("P0", {0, 0, 0}), waypoint("P1", {0, 0, 200}), c, moving_bus({3, 0.5f, 0})});
    Object* car = find("/Car");
    auto* audio = car->get_component<AudioSource>();
    auto* contacts = car->get_component<ContactCounter>();
    steps(1);
    push_bus_until([&] { return contacts->collision_enters > 0; });
    double hit = eng_->time();
    EXPECT_FALSE(moving_car::stop_moving);
    steps(5);
    EXPECT_EQ(car->position(), (Vec3{0, 0, 0}));  // the cars stand
    // The bus backs off: the end of the contact sets every car going.
    put_bus({30, 0.5f, 0});
    steps(1);
    EXPECT_TRUE(moving_car::stop_moving);
    while (eng_->time() < hit + 0.68) steps(1);
    EXPECT_TRUE(car->active_self());
    EXPECT_EQ(audio->one_shots, 0);
    steps(2);
    EXPECT_FALSE(car->active_self());
    EXPECT_EQ(audio->one_shots, 1);
    EXPECT_EQ(audio->last_one_shot, "explosion");
    ASSERT_TRUE(find("/Boom"));
    Vec3 at = car->position();
    EXPECT_GT(at.z, 0);
    EXPECT_EQ(find("/Boom")->position(), at);
    EXPECT_EQ(find("/Boom")->rotation(), Quat{});
    seconds(9.9);
    EXPECT_FALSE(car->active_self());
    EXPECT_EQ(car->position(), at);
    seconds(0.2);
    EXPECT_TRUE(car->active_self());
    EXPECT_EQ(car->get_component<moving_car>()->temp.get(), find("/P1"));
    EXPECT_GT(car->position().z, at.z);
    EXPECT_NEAR(car->position().x, 0, 1e-4);
}

TEST_F(World, StopMovingIsClassWideAndOutlivesTheScene) {
    open({waypoint("P0", {0, 0, 0}), car({"/P0"}, 0)});
    moving_car::stop_moving = true;
    open({waypoint("P0", {0, 0, 0}), car({"/P0"}, 0)});
    EXPECT_TRUE(moving_car::stop_moving);
}

// --- Pedestrians ---------------------------------------------------------------------------------

json pedestrian(bool animator, bool female) {
    json comps = {kinematic(), box({0.6, 1.8, 0.6}), comp("walkingDie", {{"is_famele", female}})};
    if (animator)
        comps.push_back(
            comp("Animator", {{"states", {{{"name", "walk"}, {"loop", true}}, {{"name", "die"}}}},
                              {"parameters", {{{"name", "Die"}}}},
                              {"transitions", {{{"to", "die"}, {"param", "Die"}}}}}));
    return obj("Walker", comps, json::array(), {0, 0.9, 0});
}

json sound() {
    return tagged(obj("Sound", {comp("interactiveSound",
                                     {{"female_sound", "cry_female"}, {"male_sound", "cry_male"}}),
                                comp("AudioSource")}),
                  "interactiveSound");
}

TEST_F(World, AHitPedestrianFallsCriesVanishesAndReturns) {
    for (bool animator : {true, false}) {
        for (bool female : {true, false}) {
            SCOPED_TRACE(std::to_string(animator) + std::to_string(female));
            open({sound(), pedestrian(animator, female), moving_bus({20, 1, 0})});
            auto* voice = find("/Sound")->get_component<AudioSource>();
            Object* walker = find("/Walker");
            steps(2);
            EXPECT_EQ(voice->one_shots, 0);
            put_bus({1.5f, 1, 0});
            push_bus_until([&] { return voice->one_shots > 0; });
            EXPECT_EQ(voice->one_shots, 1);
            EXPECT_EQ(voice->last_one_shot, female ? "cry_female" : "cry_male");
            if (animator) {
                auto* anim = walker->get_component<Animator>();
                EXPECT_TRUE(anim->get_bool("Die"));
                steps(1);
                EXPECT_EQ(anim->current_state(), "die");
            }
            put_bus({20, 1, 0});
            seconds(1.8);
            EXPECT_TRUE(walker->active_self());
            seconds(0.3);
            EXPECT_FALSE(walker->active_self());
            seconds(4.8);
            EXPECT_FALSE(walker->active_self());
            seconds(0.3);
            EXPECT_TRUE(walker->active_self());
        }
    }
}

// --- Police lights -------------------------------------------------------------------------------

TEST_F(World, TheSirenSwapsItsLampsEveryStepAndSoundsOnlyWhileALevelPlays) {
    open({obj("Police",
              {comp("police_siran", {{"red", "Red"}, {"blue", "Blue"}}),
               comp("AudioSource", {{"clip", "siren"}, {"loop", true}, {"volume", 1}})},
              {obj("Red"), obj("Blue")})});
    auto* audio = find("/Police")->get_component<AudioSource>();
    steps(2);  // the first frame starts it; its first physics step comes with the second
    EXPECT_FALSE(shown("/Police/Red"));
    EXPECT_TRUE(shown("/Police/Blue"));
    EXPECT_FLOAT_EQ(audio->volume, 0);
    GameManager1::is_sound_playing = true;
    steps(1);
    EXPECT_TRUE(shown("/Police/Red"));
    EXPECT_FALSE(shown("/Police/Blue"));
    EXPECT_FLOAT_EQ(audio->volume, 0.7f);
    // No physics steps while paused: the lamps hold.
    eng_->set_time_scale(0);
    GameManager1::is_sound_playing = false;
    for (int i = 0; i < 5; ++i) eng_->frame(0.02);
    EXPECT_TRUE(shown("/Police/Red"));
    EXPECT_FLOAT_EQ(audio->volume, 0.7f);
    eng_->set_time_scale(1);
    steps(1);
    EXPECT_FALSE(shown("/Police/Red"));
    EXPECT_FLOAT_EQ(audio->volume, 0);
}

// --- Doors and gates -----------------------------------------------------------------------------

json door(const std::string& name) {
    return obj(name, {comp("Animator", {{"states", {{{"name", "closed"}}, {{"name", "open"}}}},
                                        {"parameters", {{{"name", "OpenDoor"}}}}})});
}

TEST_F(World, DoorsOpenForACubeAndTheGateForTheBus) {
    json gate = obj(
        "Gate",
        {comp("Animator", {{"states", {{{"name", "shut"}}, {{"name", "gate_animation_levl6"}}}}})});
    open({door("Left"), door("Right"), gate,
          obj("Doors",
              {box({4, 4, 4}, true), comp("triger2", {{"myDoor", "/Left:Animator"},
                                                      {"myDoorright", "/Right:Animator"}})}),
          obj("GateZone",
              {box({4, 4, 4}, true), comp("Animationtriger", {{"gate", "/Gate:Animator"}})},
              json::array(), {100, 0, 0}),
          bus_at({50, 1, 0})});
    auto* left = find("/Left")->get_component<Animator>();
    auto* right = find("/Right")->get_component<Animator>();
    auto* g = find("/Gate")->get_component<Animator>();
    g->set_enabled(false);
    steps(1);
    // The bus ("Player") does not open the doors; a "cube" does.
    put_bus({0, 1, 0});
    steps(2);
    EXPECT_FALSE(left->get_bool("OpenDoor"));
    put_bus({100, 1, 0});
    steps(2);
    EXPECT_TRUE(g->enabled());
    EXPECT_EQ(g->current_state(), "gate_animation_levl6");
    find("/Bus")->set_tag("cube");
    put_bus({0, 1, 0});
    steps(2);
    EXPECT_TRUE(left->get_bool("OpenDoor"));
    EXPECT_TRUE(right->get_bool("OpenDoor"));
    put_bus({50, 1, 0});
    steps(2);
    EXPECT_TRUE(left->get_bool("OpenDoor"));
}

// --- Self-removing objects
// ------------------------------------------------------------------------

TEST_F(World, AnObjectGoesAfterItsTimeHiddenOrRemoved) {
    open({obj("Hidden", {comp("destroy_auto", {{"auto_disbale", true}, {"time", 1.5}})}),
          obj("Removed", {comp("destroy_auto", {{"time", 1.5}})})});
    seconds(1.4);
    EXPECT_TRUE(shown("/Hidden"));
    EXPECT_TRUE(shown("/Removed"));
    seconds(0.2);
    ASSERT_TRUE(find("/Hidden"));
    EXPECT_FALSE(shown("/Hidden"));
    EXPECT_FALSE(find("/Removed"));
    // Hidden, it can come back.
    find("/Hidden")->set_active(true);
    seconds(3);
    EXPECT_TRUE(shown("/Hidden"));
}

// --- A waypoint car and the player's bus ---------------------------------------------------------

json ground() {
    json g = box({4000, 1, 4000});
    g["center"] = {0, -0.5, 0};
    return obj("Ground", {g});
}

// A 12-tonne bus on the ground, across the car's way (its length along x); `door` adds its
// boarding volume ahead of its front.
json heavy_bus(json position, bool door = false) {
    json body = box({2.5, 2.9, 12});
    body["center"] = {0, 1.95, 0};
    json comps = {comp("Rigidbody", {{"mass", 12000}, {"drag", 0.01}, {"angular_drag", 0.3}}),
                  body};
    if (door) {
        json v = box({3, 4, 3.5}, true);
        v["center"] = {0, 2.5, 7.75};
        comps.push_back(v);
    }
    json o = tagged(obj("Bus", comps, json::array(), position), "Player");
    o["rotation"] = {0, 90, 0};
    return o;
}

// A car as the levels build it: its body and its volume ahead, placed on its first waypoint.
json street_car(json at) {
    json body = box({1.8, 1.4, 4.2});
    body["center"] = {0, 0.75, 0};
    json ahead = box({2, 8, 3}, true);
    ahead["center"] = {0, 4, 3.8};
    return tagged(obj("Car",
                      {kinematic(), body, ahead,
                       comp("moving_car", {{"drons_moves_point", {"/P0", "/P1"}},
                                           {"explosion_particle", "boom"},
                                           {"explosion_sound", "explosion"}}),
                       comp("AudioSource")},
                      json::array(), at),
                  "car");
}

TEST_F(World, ACarGivesWayToTheBusInsteadOfShovingIt) {
    // Moved by hand with nothing to weigh, a car driving on into a bus pushed it at the car's own
    // speed (about 12 m/s), and a bus pinned against a wall was thrown at 20 m/s and more.
    struct Case {
        const char* what;
        bool wall;
        const char* tag;
    };
    for (const Case& c :
         {Case{"across its way", false, "Player"}, Case{"pinned against a wall", true, "Player"},
          Case{"a race's AI bus across its way", false, "AI"}}) {
        SCOPED_TRACE(c.what);
        json wall = box({40, 6, 1});
        wall["center"] = {0, 3, 0};
        json scene = {ground(), waypoint("P0", {0, 0, -30}), waypoint("P1", {0, 0, 60}),
                      street_car({0, 0, -30}), heavy_bus({0, 0.05, 0})};
        if (c.wall) scene.push_back(obj("Wall", {wall}, json::array(), {0, 0, 2}));
        scene[4]["tag"] = c.tag;
        open(scene);
        auto* bus = find("/Bus")->get_component<Rigidbody>();
        auto* m = find("/Car")->get_component<moving_car>();
        steps(20);
        moving_car::stop_moving = true;
        float fastest = 0;
        for (int i = 0; i < 300; ++i) {
            steps(1);
            fastest = std::max(fastest, bus->velocity().length());
        }
        EXPECT_LT(fastest, 1);
        // It waits short of the bus's side (z = -1.25), its volume on the bus.
        float z = find("/Car")->position().z;
        EXPECT_LT(z + 2.1f, -1.25f);
        EXPECT_GT(z + 5.3f, -1.25f);
        EXPECT_TRUE(m->bus_ahead);
        EXPECT_TRUE(moving_car::stop_moving);
        EXPECT_TRUE(find("/Car")->active_self());
        // The bus drives away: the car drives on.
        find("/Bus")->set_position({0, 0.05, 200});
        steps(5);
        EXPECT_GT(find("/Car")->position().z, z);
    }

    // The bus drives into the car's side: the car stands while they touch and explodes as ever.
    // Opens a street with the car and the given bus beside it, and drives the bus into the car's
    // side until they touch.
    Rigidbody* bus = nullptr;
    moving_car* m = nullptr;
    auto ram_car_with = [&](json the_bus) {
        open({ground(), waypoint("P0", {0, 0, 0}), waypoint("P1", {0, 0, 200}),
              street_car({0, 0, 0}), std::move(the_bus)});
        bus = find("/Bus")->get_component<Rigidbody>();
        m = find("/Car")->get_component<moving_car>();
        moving_car::stop_moving = false;
        steps(5);
        for (int i = 0; i < 80 && !m->touching_bus.get(); ++i) {
            bus->set_velocity({-4, bus->velocity().y, 0});
            steps(1);
        }
    };
    ram_car_with(heavy_bus({8.5, 0.05, 0}));
    ASSERT_EQ(m->touching_bus.get(), find("/Bus"));
    moving_car::stop_moving = true;  // as another car would
    float z = find("/Car")->position().z;
    steps(10);
    EXPECT_EQ(find("/Car")->position().z, z);
    EXPECT_LT(bus->velocity().length(), 1);
    seconds(1);
    EXPECT_FALSE(find("/Car")->active_self());
    // Back 10 s later, it starts afresh.
    find("/Bus")->set_position({40, 0.05, 0});
    seconds(10.5);
    ASSERT_TRUE(find("/Car")->active_self());
    EXPECT_FALSE(m->touching_bus.get());
    EXPECT_GT(find("/Car")->position().z, z);

    // A race's AI bus against its side is switched off, as after the result: no end of the
    // contact is reported, and the car drives on all the same.
    ram_car_with(tagged(heavy_bus({8.5, 0.05, 0}), "AI"));
    ASSERT_EQ(m->touching_bus.get(), find("/Bus"));
    moving_car::stop_moving = true;
    z = find("/Car")->position().z;
    steps(5);
    EXPECT_EQ(find("/Car")->position().z, z);
    find("/Bus")->set_active(false);
    steps(5);
    EXPECT_GT(find("/Car")->position().z, z);
    EXPECT_TRUE(find("/Car")->active_self());  // only the player's bus makes it explode

    // Only the car's own volume holds it: the bus close behind, its boarding volume on the
    // car's tail, does not.
    open({ground(), waypoint("P0", {0, 0, 0}), waypoint("P1", {0, 0, 200}), street_car({0, 0, 0}),
          heavy_bus({0, 0.05, -8.5}, true)});
    find("/Bus")->set_rotation(Quat{});
    steps(5);
    moving_car::stop_moving = true;
    steps(5);
    EXPECT_GT(find("/Car")->position().z, 0.5f);
}

// --- The race courses ----------------------------------------------------------------------------

TEST_F(World, NothingOnARaceCourseDrivesOrWalksInTheBusesLanes) {
    // The AI bus keeps 4 m right of the course's centre line and the player's bus (the
    // autopilot's) the centre: no path of a car, a police car or a walker comes within 6 m of a
    // course stretch's centre line, crossings included.
    for (int n = 1; n <= 15; ++n) {
        SCOPED_TRACE("race " + std::to_string(n));
        std::ifstream in(std::string(ZORVANE_CONTENT_DIR) + "/templates/race_level_" +
                         std::to_string(n) + ".json");
        json level = json::parse(in)["object"];
        std::vector<std::pair<float, float>> course;
        for (auto& c : level["components"])
            if (c["class"] == "RoadGraph")
                for (auto& p : c["nodes"]) course.push_back({p[0], p[2]});
        ASSERT_GE(course.size(), 2u);
        std::vector<std::vector<std::pair<float, float>>> paths;
        int lights = 0, walkers = 0;
        for (auto& group : level["children"]) {
            if (group["name"] != "CityLife" && group["name"] != "LevelTraffic") continue;
            for (auto& o : group["children"]) {
                std::string name = o["name"];
                lights += name.rfind("TrafficLight_", 0) == 0;
                walkers += name.rfind("Pedestrian_", 0) == 0;
                std::vector<std::pair<float, float>> path;
                for (auto& w : o.value("children", json::array()))
                    if (name.rfind("Route_", 0) == 0)
                        path.push_back({w["position"][0], w["position"][2]});
                for (auto& c : o["components"])
                    if (c["class"] == "WaypointPath")
                        for (auto& p : c["points"]) path.push_back({p[0], p[2]});
                if (!path.empty()) paths.push_back(path);
            }
        }
        EXPECT_GE(lights, 2);
        EXPECT_GE(walkers, 6);
        auto clear = [&](float x, float z) {
            for (size_t k = 0; k + 1 < course.size(); ++k) {
                auto [ax, az] = course[k];
                auto [bx, bz] = course[k + 1];
                bool along_x = az == bz;
                float lo = along_x ? std::min(ax, bx) : std::min(az, bz);
                float hi = along_x ? std::max(ax, bx) : std::max(az, bz);
                float at = along_x ? x : z, off = along_x ? z - az : x - ax;
                if (at >= lo - 6 && at <= hi + 6 && std::abs(off) < 6) return false;
            }
            return true;
        };
        for (auto& path : paths)
            for (size_t k = 0; k < path.size(); ++k) {
                auto [ax, az] = path[k];
                auto [bx, bz] = path[(k + 1) % path.size()];
                for (float t = 0; t <= 1; t += 0.02f) {
                    float x = ax + (bx - ax) * t, z = az + (bz - az) * t;
                    ASSERT_TRUE(clear(x, z)) << "a path runs through " << x << ", " << z;
                }
            }
    }
}

}  // namespace
