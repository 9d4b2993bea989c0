/*
 * Each frame `on_frame` handles the view key and then `place` works out the camera from the bus's
 * current pose. The cab view is fixed rigidly to the bus; the chase and top views share a boom
 * heading and a spring, followed by a wall test. `position_`, `velocity_` and `yaw_` carry over
 * between frames, and every view leaves them usable for the next one.
 */
#include "ChaseCamera.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Facing.h"
#include "career/GameStarter.h"
#include "career/LevelHandle.h"
#include "career/passangercontroller.h"
#include "parking/Parklevels.h"
#include "platform/engine/Reflection.h"
#include "platform/input/DriveInput.h"
#include "platform/physics/Physics.h"
#include "platform/vehicle/Vehicle.h"

engine::CompRef<ChaseCamera> ChaseCamera::instance;

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kMaxSpringStep = 1.0f / 60;
constexpr float kStartLookAlong = 40;  // metres of the route the start view looks along
constexpr float kJumpMetres = 60;      // farther than the spring ever lags: the bus was moved

// Level unit vector for a heading, the inverse of `heading_of`: 0 gives +z and a quarter turn
// gives +x.
engine::Vec3 along(float yaw) {
    return {std::sin(yaw), 0, std::cos(yaw)};
}

float heading_of(const engine::Object& o) {
    engine::Vec3 f = o.rotation().forward();
    return std::atan2(f.x, f.z);
}

// Brings an angle into -pi to pi, so a difference between headings takes the short way round: from
// -170 to 170 degrees is 340, which becomes -20.
float wrapped(float angle) {
    return std::remainder(angle, 2 * kPi);
}

// Where the level leads first: the open stop, or the bay of a parking level.
engine::Object* first_goal() {
    if (LevelHandle* route = LevelHandle::instance.get()) {
        passangercontroller* stop = route->stop(route->counter);
        if (stop && stop->object().active_in_hierarchy()) return &stop->object();
    }
    // Reached when there is no route or its current stop is missing or inactive. Any gap in this
    // chain gives null, and `start_yaw` then uses the bus's own heading.
    GameStarter* starter = GameStarter::instance.get();
    engine::Object* level = starter ? starter->temp_level.get() : nullptr;
    auto* bay = level ? level->get_component_in_children<Parklevels>() : nullptr;
    return bay ? &bay->object() : nullptr;
}

}  // namespace

void ChaseCamera::on_activate() {
    instance = this;
    // Makes the next `place` jump to its target instead of springing from a stale position.
    placed_ = false;
}

engine::Object* ChaseCamera::bus() const {
    // The nearest ancestor with a vehicle controller counts as the bus. Failing that the direct
    // parent is followed, and `place` takes its speed as 0.
    for (engine::Object* o = object().parent(); o; o = o->parent())
        if (o->get_component<engine::VehicleController>()) return o;
    return object().parent();
}

float ChaseCamera::start_yaw(const engine::Object& bus) const {
    engine::Object* goal = first_goal();
    if (!goal) return heading_of(bus);
    // Along the road the bus will take: toward the point some way along the route, else straight
    // at the goal.
    engine::Vec3 aim = goal->position();
    if (engine::RoadGraph* roads = engine::RoadGraph::instance.get()) {
        std::vector<engine::Vec3> way =
            roads->route(bus.position(), bus.rotation().forward(), goal->position());
        float run = 0;
        engine::Vec3 at = bus.position();
        // Leaves `aim` at the first point at least `kStartLookAlong` along the route, or at the
        // last point of a shorter one. With points 15 m apart the sums are 15, 30 and 45, so the
        // third is taken. An empty route keeps the goal itself.
        for (const engine::Vec3& p : way) {
            run += engine::distance(at, p);
            at = p;
            aim = p;
            if (run >= kStartLookAlong) break;
        }
    }
    engine::Vec3 to = aim - bus.position();
    to.y = 0;
    // Under a metre away on the ground, the direction says too little to aim by.
    if (to.length() < 1) return heading_of(bus);
    return std::atan2(to.x, to.z);
}

void ChaseCamera::next_view() {
    // The 3 is the number of `ChaseView` values, which must stay consecutive from 0 for this to
    // cycle.
    view = static_cast<ChaseView>((static_cast<int>(view) + 1) % 3);
    view_changed_ = true;
}

void ChaseCamera::on_frame() {
    if (engine::DriveInput::device().next_view) next_view();
    place(engine::engine().delta_time());
}

void ChaseCamera::place(float dt) {
    engine::Object* b = bus();
    if (!b) return;
    engine::Object& self = object();
    const engine::Vec3 pivot = b->position() + engine::Vec3{0, pivot_height, 0};
    auto* vehicle = b->get_component<engine::VehicleController>();
    const float speed = vehicle ? vehicle->speed_kmh : 0;

    // Movement in either direction ends the start view, in whichever view is showing. Nothing in
    // this class sets the flag again.
    if (holding_start && std::fabs(speed) > reverse_speed_kmh) holding_start = false;
    // Between the two thresholds the old state stays, so a bus that halts after reversing keeps
    // looking back until it drives forward faster than 0.5 km/h.
    if (speed < -reverse_speed_kmh)
        looking_back = true;
    else if (speed > 0.5f)
        looking_back = false;

    if (view == ChaseView::cab) {
        const engine::Quat turn = b->rotation();
        const engine::Vec3 eye = b->position() + turn.rotate(cab_eye);
        self.set_position(eye);
        self.set_rotation((turn * engine::Quat::euler({cab_tilt, 0, 0})).normalized());
        // Keeps the spring's state at the eye, at rest, so that leaving this view starts the sweep
        // from here.
        position_ = eye;
        velocity_ = {};
        yaw_ = heading_of(*b);
        distance = (eye - pivot).length();
        pulled_in = false;
        placed_ = true;
        return;
    }

    // The boom's heading follows the bus's (turned round while backing).
    const float heading = heading_of(*b) + (looking_back && view == ChaseView::chase ? kPi : 0);
    bool snap = !placed_;
    // Recomputed and snapped every frame, so the start view follows a change of goal without lag.
    if (holding_start && view == ChaseView::chase) {
        yaw_ = start_yaw(*b);
        snap = true;
    } else if (snap) {
        yaw_ = heading;
    } else if (dt > 0) {
        // Exponential easing closes the same share of the gap over the same time at any frame
        // rate. With `turn_rate` 3 and a frame of 1/60 s that is 1 - exp(-0.05), about 4.9
        // percent.
        yaw_ = wrapped(yaw_ + wrapped(heading - yaw_) * (1 - std::exp(-turn_rate * dt)));
    }
    const engine::Vec3 dir = along(yaw_);
    const engine::Vec3 wanted =
        view == ChaseView::top ? pivot - dir * top_distance + engine::Vec3{0, top_height, 0}
                               : pivot - dir * follow_distance + engine::Vec3{0, follow_height, 0};

    // A bus put back on the road far away, or a new view picked while paused: there at once.
    if ((wanted - position_).length() > kJumpMetres || (view_changed_ && dt <= 0)) snap = true;
    view_changed_ = false;
    if (snap) {
        position_ = wanted;
        velocity_ = {};
    } else {
        // A critically damped spring, in small steps so a long frame cannot overshoot.
        for (float left = dt; left > 1e-6f; left -= kMaxSpringStep) {
            const float h = std::min(left, kMaxSpringStep);
            // Velocity is updated before position, and the damping of twice `stiffness` against a
            // pull of its square is what makes the spring critically damped.
            velocity_ +=
                ((wanted - position_) * (stiffness * stiffness) - velocity_ * (2 * stiffness)) * h;
            position_ += velocity_ * h;
        }
    }
    placed_ = true;

    // Never into a wall: stop the camera where a ball from the pivot first touches one.
    pulled_in = false;
    if (engine::PhysicsWorld* world = engine::PhysicsWorld::find(engine::engine())) {
        const float clear = world->sweep_static(pivot, position_, radius);
        // `clear` is the free fraction of the way from pivot to camera: 0.5 on a boom of 15.8 m
        // leaves 7.9 m. The shortened position is kept and the velocity dropped, so the spring
        // eases out again from there once the wall is gone.
        if (clear < 1) {
            position_ = pivot + (position_ - pivot) * clear;
            velocity_ = {};
            pulled_in = true;
        }
    }
    distance = (position_ - pivot).length();

    // `dir` is level, so the chase view aims at pivot height ahead of the bus. The top view aims
    // at the pivot itself, about 73 degrees down with the default height and distance.
    const engine::Vec3 look = view == ChaseView::top ? pivot : pivot + dir * look_ahead;
    self.set_position(position_);
    self.set_rotation(cameras::look_rotation(look - position_, self.rotation()));
}

void ChaseCamera::reflect(engine::ClassBuilder<ChaseCamera>& c) {
    c.global("instance", &ChaseCamera::instance)
        .field("view", &ChaseCamera::view)
        .field("pivot_height", &ChaseCamera::pivot_height)
        .field("follow_distance", &ChaseCamera::follow_distance)
        .field("follow_height", &ChaseCamera::follow_height)
        .field("look_ahead", &ChaseCamera::look_ahead)
        .field("stiffness", &ChaseCamera::stiffness)
        .field("turn_rate", &ChaseCamera::turn_rate)
        .field("radius", &ChaseCamera::radius)
        .field("reverse_speed_kmh", &ChaseCamera::reverse_speed_kmh)
        .field("cab_eye", &ChaseCamera::cab_eye)
        .field("cab_tilt", &ChaseCamera::cab_tilt)
        .field("top_height", &ChaseCamera::top_height)
        .field("top_distance", &ChaseCamera::top_distance)
        .field("distance", &ChaseCamera::distance)
        .field("looking_back", &ChaseCamera::looking_back)
        .field("pulled_in", &ChaseCamera::pulled_in)
        .field("holding_start", &ChaseCamera::holding_start)
        .op("next_view", &ChaseCamera::next_view);
}
