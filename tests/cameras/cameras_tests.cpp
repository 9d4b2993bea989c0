// The showcase cameras: finger drags turning a view or a model, and a camera circling a point.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>

#include "cameras/CamMovement.h"
#include "cameras/CameraRotating.h"
#include "cameras/Rotate_CharacterByTouch.h"
#include "platform/input/Input.h"
#include "platform/store/ProgressStore.h"

void register_camera_classes(engine::Registry& registry);

namespace {

using engine::Vec3;
using nlohmann::json;

void expect_near(const Vec3& actual, const Vec3& expected, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

Vec3 turned_forward(float degrees) {
    const float r = degrees * 3.14159265f / 180;
    return {std::sin(r), 0, std::cos(r)};
}

class CameraTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (!engine::Registry::global().find("CamMovement"))
            register_camera_classes(engine::Registry::global());
    }
    // The engine's input, 1280 x 720 pixels unless told otherwise.
    engine::Input& input() { return engine::Input::of(*eng_); }

    void make(json objects) {
        engine::Content content;
        content.add_scene("test", {{"name", "test"}, {"objects", objects}}, true);
        eng_.reset();
        store_ = ProgressStore::in_memory();
        eng_ = std::make_unique<engine::Engine>(std::move(content), *store_);
        ASSERT_TRUE(eng_->load_scene_now(0));
    }
    engine::Object* find(const char* path) { return eng_->scene().find(path); }
    // One frame of the game; touches that ended go afterwards, the others rest.
    void frame(double dt = 1.0 / 60) { eng_->frame(dt); }
    // A finger (id) pressed at `from`, moved in `steps` frames to `to`, then lifted.
    void drag(int id, Vec3 from, Vec3 to, int steps = 4) {
        input().touch_begin(id, from);
        frame();
        for (int i = 1; i <= steps; ++i) {
            input().touch_move(id, from + (to - from) * (static_cast<float>(i) / steps));
            frame();
        }
        input().touch_end(id, to);
        frame();
    }

    std::unique_ptr<ProgressStore> store_;  // a fresh one for each engine

    std::unique_ptr<engine::Engine> eng_;
};

TEST_F(CameraTest, DraggingTurnsTheViewAndTheTurnCarriesOverToTheNextTouch) {
    make(json::array({{{"name", "Cam"},
                       {"rotation", {0, 40, 0}},
                       {"components", {{{"class", "CamMovement"}}}}}}));
    auto* cam = find("/Cam")->get_component<CamMovement>();
    expect_near(find("/Cam")->rotation().forward(), {0, 0, 1});  // level and straight at creation

    drag(0, {300, 300, 0}, {940, 300, 0});  // half the width to the right
    EXPECT_NEAR(cam->xAngle, 90, 1e-3);
    expect_near(find("/Cam")->rotation().forward(), {1, 0, 0});
    drag(0, {100, 300, 0}, {740, 300, 0});
    EXPECT_NEAR(cam->xAngle, 180, 1e-3);
    expect_near(find("/Cam")->rotation().forward(), {0, 0, -1});

    // Upward over half the height tilts the view up by 45 degrees.
    drag(0, {640, 100, 0}, {640, 460, 0});
    EXPECT_NEAR(cam->yAngle, -45, 1e-3);
    EXPECT_NEAR(find("/Cam")->rotation().forward().y, std::sin(45 * 3.14159265f / 180), 1e-3);
}

TEST_F(CameraTest, OnlyTheFirstTouchTurnsTheView) {
    make(json::array({{{"name", "Cam"}, {"components", {{{"class", "CamMovement"}}}}}}));
    auto* cam = find("/Cam")->get_component<CamMovement>();
    input().touch_begin(0, {600, 300, 0});
    frame();
    drag(1, {100, 100, 0}, {1200, 600, 0});  // a second finger sweeps the screen
    EXPECT_EQ(cam->xAngle, 0);
    EXPECT_EQ(cam->yAngle, 0);
    input().touch_move(0, {664, 300, 0});
    frame();
    EXPECT_NEAR(cam->xAngle, 9, 1e-3);
}

json circling(Vec3 camera, json fields = json::object()) {
    fields["class"] = "CameraRotating";
    fields["center"] = "/Center";
    return json::array({{{"name", "Center"}, {"position", {1, 0, 1}}},
                        {{"name", "Cam"},
                         {"position", {camera.x, camera.y, camera.z}},
                         {"components", json::array({fields})}}});
}

TEST_F(CameraTest, CirclingTakesFourAndAHalfSecondsAndStandsStillWhilePaused) {
    make(circling({1, 0, 3}));
    const Vec3 start = find("/Cam")->position();
    for (int i = 0; i < 135; ++i) frame();  // 2.25 s: half way round
    expect_near(find("/Cam")->position(), {1, 0, -1}, 2e-3f);
    expect_near(find("/Cam")->rotation().forward(), {-1e-6f, 0, -1}, 2e-3f);

    eng_->set_time_scale(0);
    for (int i = 0; i < 120; ++i) frame();
    expect_near(find("/Cam")->position(), {1, 0, -1}, 2e-3f);

    eng_->set_time_scale(1);
    for (int i = 0; i < 135; ++i) frame();
    expect_near(find("/Cam")->position(), start, 2e-3f);
}

TEST_F(CameraTest, ACameraIsPutAtItsRadiusAndWalksBackWhenTheCentreMoves) {
    make(circling({1, 3, 5}, {{"rotationSpeed", 0}}));  // 5 units from the centre
    EXPECT_NEAR(engine::distance(find("/Cam")->position(), {1, 0, 1}), 2, 1e-4);
    expect_near(find("/Cam")->position(), {1, 0 + 2 * 0.6f, 1 + 2 * 0.8f});

    find("/Center")->set_position({1, 0, 0});  // one unit further away along z, roughly
    const float gap = engine::distance(find("/Cam")->position(), {1, 0, 0});
    frame(0.5);
    EXPECT_NEAR(engine::distance(find("/Cam")->position(), {1, 0, 0}), gap - 0.25f, 1e-3);
    for (int i = 0; i < 20; ++i) frame(0.5);
    EXPECT_NEAR(engine::distance(find("/Cam")->position(), {1, 0, 0}), 2, 1e-4);
}

TEST_F(CameraTest, AModelFacesItsCentreTurnedByTheLastFramesMovementOnly) {
    make(json::array(
        {{{"name", "Center"}, {"position", {0, 0, 5}}},
         {{"name", "Bus"},
          {"rotation", {0, 120, 0}},
          {"components", {{{"class", "Rotate_CharacterByTouch"}, {"center", "/Center"}}}}}}));
    engine::Object* bus = find("/Bus");
    input().touch_begin(0, {500, 300, 0});
    frame();
    expect_near(bus->rotation().forward(), turned_forward(120));  // no movement yet

    input().touch_move(0, {510, 300, 0});  // 10 pixels to the right
    frame();
    expect_near(bus->rotation().forward(), turned_forward(-10));
    input().touch_move(0, {520, 300, 0});  // again: still 10 degrees, not 20
    frame();
    expect_near(bus->rotation().forward(), turned_forward(-10));
    frame();  // the finger rests
    expect_near(bus->rotation().forward(), turned_forward(-10));
    input().touch_end(0, {520, 300, 0});
    frame();
    frame();
    expect_near(bus->rotation().forward(), turned_forward(-10));
}

}  // namespace
