#pragma once
// The camera that rides with the player's bus. It sits on the bus's camera object and places that
// object in the world every frame, in one of three views that `next_view` (key C, the driving
// panel's View button) cycles through:
//
//   chase  behind and above the bus on a spring: it lags a little when the bus turns, swings round
//          to look back along the way while the bus reverses, and pulls in along its boom rather
//          than enter a wall (a ball of `radius` swept from the bus through the static colliders);
//   cab    just ahead of the windscreen, looking down the road;
//   top    high above the bus, looking down on it and its surroundings.
//
// Until the bus first moves, the chase view stands behind the bus looking along the road toward
// the level's first goal (the open stop, or a parking level's bay), so the start shows the bus
// and the way to go; the spring then sweeps it round behind the bus. The spring stands still while
// the game is paused (a view picked then is taken at once), and a bus put back on the road far
// away is followed there at once.

#include <cstdint>

#include "platform/engine/Engine.h"

enum class ChaseView { chase = 0, cab = 1, top = 2 };

template <>
struct engine::EnumNames<ChaseView> {
    static constexpr const char* type = "ChaseView";
    static constexpr EnumName<ChaseView> names[] = {
        {ChaseView::chase, "chase"}, {ChaseView::cab, "cab"}, {ChaseView::top, "top"}};
    static constexpr bool any_number = false;
};

class ChaseCamera : public engine::Component {
  public:
    static engine::CompRef<ChaseCamera> instance;

    ChaseView view = ChaseView::chase;
    // The chase view, in metres from the pivot (a point `pivot_height` above the bus's base).
    float pivot_height = 2.5f;
    float follow_distance = 15;   // behind the pivot, along the ground
    float follow_height = 5;      // above the pivot
    float look_ahead = 6;         // the camera looks at the pivot this far ahead of the bus
    float stiffness = 5;          // the spring's rate (1/s): higher follows more tightly
    float turn_rate = 3;          // how fast the boom swings round to a new heading (1/s)
    float radius = 0.4f;          // the ball kept clear of walls
    float reverse_speed_kmh = 2;  // backing faster than this turns the view round
    // The other views, in the bus's own space.
    engine::Vec3 cab_eye{0, 2.4f, 6.4f};  // just ahead of the windscreen
    float cab_tilt = 6;                   // degrees down
    float top_height = 32;
    float top_distance = 10;

    // Working state, for scripts and the inspector.
    float distance = 0;         // the spring's length now: metres from the pivot to the camera
    bool looking_back = false;  // the bus reverses and the chase view looks along its way
    bool pulled_in = false;     // a wall stands in the boom and the camera sits short of it
    bool holding_start = true;  // the start view, until the bus first moves

    void on_activate() override;
    void on_frame() override;

    // The next view: chase, cab, top, chase ...
    void next_view();

    static void reflect(engine::ClassBuilder<ChaseCamera>& c);

  private:
    engine::Object* bus() const;
    void place(float dt);
    float start_yaw(const engine::Object& bus) const;
    bool placed_ = false;
    bool view_changed_ = false;
    float yaw_ = 0;  // the boom's heading, radians (0 looks along +z)
    engine::Vec3 position_;
    engine::Vec3 velocity_;
};
