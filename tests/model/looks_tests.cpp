// The looks of vehicles and people: the poses they give their models' nodes follow what the
// object does (wheels, steering, lean, lamps, doors; the walk and the step aboard).
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "app/Game.h"
#include "platform/vehicle/VehicleLooks.h"
#include "platform/visual/PersonLooks.h"
#include "platform/visual/Visual.h"

using namespace engine;
using nlohmann::json;

namespace {

class Looks : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { register_all_classes(); }
    void SetUp() override {
        store_ = ProgressStore::in_memory();
        eng_ = std::make_unique<Engine>(Content(ZORVANE_CONTENT_DIR), *store_);
    }
    // An object with the looks of `cls` and its model on a child, as the levels have them (with
    // a second model drawn over it, when given), and a child "Bag" beside it.
    Object& open(const char* cls, const char* model, const char* over = nullptr) {
        json shapes = json::array({{{"class", "Shape"}, {"kind", "model"}, {"model", model}}});
        if (over) shapes.push_back({{"class", "Shape"}, {"kind", "model"}, {"model", over}});
        json scene = {
            {"name", "looks"},
            {"objects",
             {{{"name", "Thing"},
               {"components", {{{"class", cls}}}},
               {"children", {{{"name", "Body"}, {"components", shapes}}, {{"name", "Bag"}}}}}}}};
        eng_->content().add_scene("looks", scene);
        EXPECT_TRUE(eng_->load_scene_now("looks"));
        thing_ = eng_->scene().roots().front().get();
        shape_ = thing_->find_child("Body")->get_component<Shape>();
        return *thing_;
    }
    // Frames of 0.02 s, the object moving `speed` m/s along its heading and turning `yaw_rate`
    // radians a second (positive to the right).
    void move(double seconds, float speed, float yaw_rate = 0) {
        for (int i = 0; i < static_cast<int>(seconds * 50 + 0.5); ++i) {
            yaw_ += yaw_rate * 0.02f;
            Quat q = Quat::axis_angle({0, 1, 0}, yaw_);
            thing_->set_rotation(q);
            thing_->set_position(thing_->position() + q.forward() * (speed * 0.02f));
            eng_->frame(0.02);
        }
    }
    const ModelPose& pose(const char* node) { return shape_->pose(node); }

    std::unique_ptr<ProgressStore> store_;
    std::unique_ptr<Engine> eng_;
    Object* thing_ = nullptr;
    Shape* shape_ = nullptr;
    float yaw_ = 0;
};

}  // namespace

TEST_F(Looks, AVehicleRollsSteersLeansAndLightsItsLampsWithHowItMoves) {
    auto& looks = *open("VehicleLooks", "models/car_saloon.gltf").get_component<VehicleLooks>();
    looks.wheel_radius = 0.5f;
    move(0.1, 10);
    float before = looks.wheel_turn;
    // 10 m/s for 0.2 s on wheels of 0.5 m is 4 radians of roll; the rear wheels too.
    move(0.2, 10);
    float rolled = std::fmod(looks.wheel_turn - before + 360, 360);
    EXPECT_NEAR(rolled, std::fmod(4 * 57.29578f, 360), 0.5f);
    EXPECT_FLOAT_EQ(pose("wheel_rr").turn.x, looks.wheel_turn);
    EXPECT_NEAR(looks.steer_angle, 0, 0.1f);
    EXPECT_NEAR(looks.roll, 0, 0.05f);
    EXPECT_FALSE(pose("brake_lamps").shown);

    // A right turn: the front wheels steer right, the rear ones do not; the body leans out of
    // the turn (to the left); the right indicator blinks.
    move(1, 10, 0.5f);
    EXPECT_GT(looks.steer_angle, 5);
    EXPECT_FLOAT_EQ(pose("wheel_fl").turn.y, looks.steer_angle);
    EXPECT_FLOAT_EQ(pose("wheel_rl").turn.y, 0);
    EXPECT_GT(looks.roll, 1);
    EXPECT_FLOAT_EQ(pose("body").turn.z, looks.roll);
    EXPECT_EQ(looks.indicator, 1);
    bool blinked_on = false, blinked_off = false;
    for (int i = 0; i < 50; ++i) {
        move(0.02, 10, 0.5f);
        blinked_on |= pose("indicator_right").shown;
        blinked_off |= !pose("indicator_right").shown;
        EXPECT_FALSE(pose("indicator_left").shown);
    }
    EXPECT_TRUE(blinked_on && blinked_off);

    // Braking hard from 10 m/s: the brake lamps light and the nose dips.
    for (int i = 0; i < 20; ++i) move(0.02, 10 - 0.4f * i);
    EXPECT_TRUE(looks.braking);
    EXPECT_TRUE(pose("brake_lamps").shown);
    EXPECT_GT(looks.pitch, 0.5f);
    EXPECT_FLOAT_EQ(pose("body").turn.x, looks.pitch);
    // Backing: the reverse lamps, the wheels rolling the other way.
    move(0.5, 0);
    before = looks.wheel_turn;
    move(0.5, -2);
    EXPECT_TRUE(pose("reverse_lamps").shown);
    EXPECT_NEAR(std::fmod(before - looks.wheel_turn + 360, 360), 2 * 57.29578f, 0.5f);
    EXPECT_FALSE(pose("brake_lamps").shown);
}

TEST_F(Looks, DoorsSwingOpenWhileAskedAndShutAfter) {
    auto& looks =
        *open("VehicleLooks", "models/bus_articulated.gltf").get_component<VehicleLooks>();
    move(0.1, 0);
    EXPECT_FLOAT_EQ(pose("door_0_a").turn.y, 0);
    looks.doors_open = true;
    move(0.3, 0);
    EXPECT_GT(looks.door_share, 0.3f);
    EXPECT_LT(looks.door_share, 0.7f);
    move(0.4, 0);
    for (const char* leaf : {"door_0_a", "door_1_a", "door_2_a"})
        EXPECT_FLOAT_EQ(pose(leaf).turn.y, -looks.door_angle) << leaf;
    EXPECT_FLOAT_EQ(pose("door_2_b").turn.y, looks.door_angle);
    // Paused, nothing moves; then they shut.
    looks.doors_open = false;
    eng_->set_time_scale(0);
    move(1, 0);
    EXPECT_FLOAT_EQ(looks.door_share, 1);
    eng_->set_time_scale(1);
    move(0.7, 0);
    EXPECT_FLOAT_EQ(looks.door_share, 0);
    EXPECT_FLOAT_EQ(pose("door_1_b").turn.y, 0);
}

TEST_F(Looks, APersonSwingsItsLimbsWithTheGroundCoveredAndStepsUpToBoard) {
    auto& looks = *open("PersonLooks", "models/person_0.gltf").get_component<PersonLooks>();
    // A quarter of a 1.5 m stride after walking for a while: the left leg forward, the right
    // one back, the arms the other way round.
    move(1, 1.5);
    EXPECT_TRUE(looks.walking);
    move(0.25, 1.5);
    float phase = looks.phase;
    EXPECT_NEAR(phase, 0.25f, 0.02f);
    EXPECT_LT(pose("leg_l").turn.x, -looks.leg_swing * 0.9f);
    EXPECT_GT(pose("leg_r").turn.x, looks.leg_swing * 0.9f);
    EXPECT_GT(pose("arm_l").turn.x, 0);
    EXPECT_LT(pose("arm_r").turn.x, 0);
    // Standing, the limbs settle.
    move(0.5, 0);
    EXPECT_FALSE(looks.walking);
    EXPECT_NEAR(pose("leg_l").turn.x, 0, 0.01f);
    EXPECT_NEAR(pose("arm_r").turn.x, 0, 0.01f);
    // The step aboard lifts the left knee and leans in, then lets go.
    looks.boarding = true;
    move(0.6, 0);
    EXPECT_FLOAT_EQ(looks.board_share, 1);
    EXPECT_LT(pose("leg_l").turn.x, -50);
    EXPECT_LT(pose("torso").turn.x, -5);
    looks.boarding = false;
    move(0.6, 0);
    EXPECT_NEAR(pose("leg_l").turn.x, 0, 0.01f);
}

TEST_F(Looks, APersonCarryingABagHoldsItsRightArmStill) {
    auto& looks = *open("PersonLooks", "models/person_0.gltf").get_component<PersonLooks>();
    Object* bag = thing_->find_child("Bag");
    looks.carried = {ObjRef(bag)};
    // Walking a quarter stride in: the left arm swings, the right one holds the bag down.
    move(1.25, 1.5);
    EXPECT_TRUE(looks.carrying);
    EXPECT_GT(pose("arm_l").turn.x, looks.arm_swing * 0.9f);
    EXPECT_FLOAT_EQ(pose("arm_r").turn.x, 0);
    // The bag handed over (hidden), the arm swings again.
    bag->set_active(false);
    move(1, 1.5);
    EXPECT_FALSE(looks.carrying);
    EXPECT_GT(std::fabs(pose("arm_r").turn.x), looks.arm_swing * 0.9f);
}

TEST_F(Looks, TheSnowOnACarLeansWithItsBody) {
    auto& looks = *open("VehicleLooks", "models/car_saloon.gltf", "models/snow_on_car_saloon.gltf")
                       .get_component<VehicleLooks>();
    move(1, 10, 0.8f);
    Shape* snow = looks.cover.get();
    ASSERT_NE(snow, nullptr);
    EXPECT_NE(snow, shape_);
    EXPECT_GT(std::fabs(looks.roll), 1);
    EXPECT_EQ(snow->pose("body").turn.z, pose("body").turn.z);
    EXPECT_EQ(snow->pose("body").turn.x, pose("body").turn.x);
}

// The looks write their poses when someone reads them: through the reflected field (scripts,
// the inspector) as well as through the shape.
TEST_F(Looks, PosesReadThroughTheFieldShowTheLatestFrame) {
    auto& looks = *open("VehicleLooks", "models/car_saloon.gltf").get_component<VehicleLooks>();
    move(0.5, 10, 0.5f);
    const FieldInfo* field = shape_->class_info()->fields.find("poses");
    ASSERT_NE(field, nullptr);
    auto read = [&](const char* node) -> const ModelPose* {
        for (const ModelPose& p : *static_cast<std::vector<ModelPose>*>(field->access(shape_)))
            if (p.node == node) return &p;
        return nullptr;
    };
    ASSERT_NE(read("wheel_fl"), nullptr);
    EXPECT_FLOAT_EQ(read("wheel_fl")->turn.x, looks.wheel_turn);
    EXPECT_FLOAT_EQ(read("wheel_fl")->turn.y, looks.steer_angle);
    move(0.1, 10, 0.5f);
    EXPECT_FLOAT_EQ(read("wheel_fl")->turn.x, looks.wheel_turn);
    EXPECT_FLOAT_EQ(read("body")->turn.z, looks.roll);
}
