// The bus camera: the spring behind the bus, walls it must stay out of, the look back while
// reversing and the views that C and the View button cycle through.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>

#include "app/Game.h"
#include "cameras/ChaseCamera.h"
#include "cameras/ViewButton.h"
#include "platform/input/DriveInput.h"
#include "platform/vehicle/Vehicle.h"

using namespace engine;
using nlohmann::json;

namespace {

// A static box, by its centre and whole size (axis-aligned).
struct Box {
    Vec3 center, size;
    bool holds(const Vec3& p, float margin) const {
        return std::fabs(p.x - center.x) < size.x / 2 + margin &&
               std::fabs(p.y - center.y) < size.y / 2 + margin &&
               std::fabs(p.z - center.z) < size.z / 2 + margin;
    }
    json object(const std::string& name) const {
        return {{"name", name},
                {"position", {center.x, center.y, center.z}},
                {"components", {{{"class", "BoxCollider"}, {"size", {size.x, size.y, size.z}}}}}};
    }
};

class ChaseCameraTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { register_all_classes(); }

    // The city bus at the origin facing +z on flat ground, with the given static boxes.
    void open(std::vector<Box> boxes = {}) {
        json objects = json::array();
        objects.push_back(Box{{0, -0.5f, 0}, {4000, 1, 4000}}.object("Ground"));
        for (size_t i = 0; i < boxes.size(); ++i)
            objects.push_back(boxes[i].object("Wall_" + std::to_string(i)));
        Content content(ZORVANE_CONTENT_DIR);
        content.add_scene("yard", {{"name", "yard"}, {"objects", objects}});
        store_ = ProgressStore::in_memory();
        eng_ = std::make_unique<Engine>(std::move(content), *store_);
        ASSERT_TRUE(eng_->load_scene_now("yard"));
        bus_ = eng_->instantiate(TemplateRef{"player_bus_0"}, {0, 0, 0}, Quat{});
        ASSERT_NE(bus_, nullptr);
        camera_ = bus_->get_component_in_children<ChaseCamera>();
        ASSERT_NE(camera_, nullptr);
        frame();
    }
    void frame() { eng_->frame(1.0 / 60); }
    // Holds the controls for a while; `each` runs after every frame.
    template <typename F>
    void drive(DriveCommand c, double seconds, F each) {
        VehicleController::held_input(*eng_) = c;
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            frame();
            each();
        }
        VehicleController::held_input(*eng_).reset();
    }
    Vec3 eye() const { return camera_->object().position(); }
    Vec3 bus_forward() const { return bus_->rotation().forward(); }
    float speed() const { return bus_->get_component<VehicleController>()->speed_kmh; }

    std::unique_ptr<ProgressStore> store_;
    std::unique_ptr<Engine> eng_;
    Object* bus_ = nullptr;
    ChaseCamera* camera_ = nullptr;
};

TEST_F(ChaseCameraTest, BackingUpToAWallTheCameraPullsInAndNeverEntersIt) {
    // The wall stands a few metres behind the bus's tail, nearer than the camera's place, and a
    // second one closes the corner on the left.
    const Box behind{{0, 4, -9.5f}, {24, 8, 1}};
    const Box side{{-6, 4, -4}, {1, 8, 12}};
    open({behind, side});
    EXPECT_TRUE(camera_->pulled_in);
    EXPECT_LT(camera_->distance, 10);  // 15.8 m out in the open
    bool inside = false;
    auto check = [&] {
        if (behind.holds(eye(), 0.3f) || side.holds(eye(), 0.3f)) inside = true;
    };
    check();
    // Slowly back into the wall and keep pressing against it.
    drive({-0.4f, 0, 0}, 8, check);
    EXPECT_FALSE(inside) << "the camera ended inside a wall";
    EXPECT_LT(bus_->position().z, -1.5f) << "the bus did not reach the wall";
    // Stopped with the throttle still back, then pulled away: the camera comes back out behind.
    drive({0.5f, 0, 0}, 6, check);
    EXPECT_FALSE(inside);
    EXPECT_FALSE(camera_->pulled_in);
    EXPECT_GT(camera_->distance, 14);
}

TEST_F(ChaseCameraTest, ReversingLooksBackAlongTheWayAndDrivingOnTurnsTheViewAhead) {
    open();
    const float behind_start = dot(eye() - bus_->position(), bus_forward());
    EXPECT_LT(behind_start, -10);  // behind the bus to begin with
    drive({-0.5f, 0, 0}, 4, [] {});
    ASSERT_LT(speed(), -3);
    EXPECT_TRUE(camera_->looking_back);
    EXPECT_GT(dot(eye() - bus_->position(), bus_forward()), 8) << "not in front of the bus";
    EXPECT_LT(dot(camera_->object().rotation().forward(), bus_forward()), -0.8f)
        << "not looking along the way back";
    drive({0.6f, 0, 0}, 6, [] {});
    EXPECT_FALSE(camera_->looking_back);
    EXPECT_LT(dot(eye() - bus_->position(), bus_forward()), -10);
    EXPECT_GT(dot(camera_->object().rotation().forward(), bus_forward()), 0.8f);
}

TEST_F(ChaseCameraTest, TheKeyAndTheButtonCycleChaseCabTopAndBack) {
    open();
    auto press_key = [&] {
        DriveInput::of(*eng_).next_view = true;
        frame();
        DriveInput::of(*eng_).next_view = false;
        for (int i = 0; i < 300; ++i) frame();  // the spring settles
    };
    press_key();
    EXPECT_EQ(camera_->view, ChaseView::cab);
    Vec3 from_bus = eye() - bus_->position();
    EXPECT_GT(dot(from_bus, bus_forward()), 5.5f);  // at the front, looking ahead
    EXPECT_GT(dot(camera_->object().rotation().forward(), bus_forward()), 0.95f);
    press_key();
    EXPECT_EQ(camera_->view, ChaseView::top);
    EXPECT_GT(eye().y, 25);
    EXPECT_LT(camera_->object().rotation().forward().y, -0.8f);  // looking down on the bus
    // The driving panel's button takes the same step.
    Object button("view");
    button.add_component<ViewButton>()->press();
    EXPECT_EQ(camera_->view, ChaseView::chase);
    for (int i = 0; i < 300; ++i) frame();
    EXPECT_NEAR(eye().y, 7.5f, 0.5f);
    EXPECT_LT(dot(eye() - bus_->position(), bus_forward()), -10);
}

TEST_F(ChaseCameraTest, ABusPutFarAwayIsFollowedThereAtOnceAndPausedTheSpringStandsStill) {
    open();
    const Vec3 before = eye();
    eng_->set_time_scale(0);
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_EQ(eye(), before);
    // A view picked while paused is taken at once.
    camera_->next_view();
    camera_->next_view();
    frame();
    EXPECT_GT(eye().y, 30);
    camera_->next_view();
    frame();
    eng_->set_time_scale(1);
    drive({0.5f, 0, 0}, 2, [] {});
    ASSERT_FALSE(camera_->holding_start);
    bus_->set_position({300, 0, 200});
    frame();
    EXPECT_GT(bus_->position().x, 290);
    EXPECT_LT(distance(eye(), bus_->position()), 20);
}

}  // namespace
