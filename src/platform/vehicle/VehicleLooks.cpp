#include "VehicleLooks.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Vehicle.h"
#include "platform/visual/Visual.h"

namespace engine {

namespace {

constexpr float kDegrees = 57.2957795f;
constexpr const char* kWheels[4] = {"wheel_fl", "wheel_fr", "wheel_rl", "wheel_rr"};

// Moves `value` towards `target` by the share of the way that `dt` is of `seconds`.
float follow(float value, float target, float dt, float seconds) {
    return value + (target - value) * std::min(1.0f, seconds > 0 ? dt / seconds : 1.0f);
}

// std::fmod(degrees, 360), which leaves anything short of a whole turn as it is.
float within_turn(float degrees) {
    return degrees < 360 && degrees > -360 ? degrees : std::fmod(degrees, 360.0f);
}

}  // namespace

Shape* VehicleLooks::find_model() {
    if (Shape* s = model.get()) return s;
    Shape* s = first_model_shape(object());
    if (s) model = s;
    return s;
}

void VehicleLooks::on_start() {
    have_last_ = false;
    Shape* main = find_model();
    if (!main || cover.get()) return;
    for (auto& c : main->object().components())
        if (auto* s = dynamic_cast<Shape*>(c.get()); s && s != main && s->kind == ShapeKind::model)
            cover = s;
}

void VehicleLooks::on_frame() {
    Shape* shape = find_model();
    // The game's clock: a paused game holds every pose where it is.
    float dt = engine().delta_time();
    if (dt <= 0) {
        owe_poses(shape);
        return;
    }
    Object& o = object();
    Vec3 position = o.position();
    // The same rotation to the bit faces the same way: the way is worked out when it turns.
    const Quat rotation = o.rotation();
    if (!have_rotation_ || std::memcmp(&rotation, &rotation_seen_, sizeof rotation) != 0) {
        rotation_seen_ = rotation;
        have_rotation_ = true;
        Vec3 f = rotation.forward();
        flat_forward_ = Vec3{f.x, 0, f.z}.normalized();
    }
    const Vec3 forward = flat_forward_;
    float moved_speed = 0, yaw_rate = 0;
    if (have_last_) {
        moved_speed = dot(position - last_position_, forward) / dt;
        // Facing the same way to the bit, the cross term is exactly zero and the dot not
        // negative: the turn is +0, as the arc tangent would give.
        float turned = std::memcmp(&last_forward_, &forward, sizeof forward) == 0
                           ? 0.0f
                           : std::atan2(last_forward_.z * forward.x - last_forward_.x * forward.z,
                                        dot(last_forward_, forward));
        yaw_rate = turned / dt;  // radians a second, positive turning right
    }
    last_position_ = position;
    last_forward_ = forward;
    bool first = !have_last_;
    have_last_ = true;

    float speed = moved_speed;  // m/s along the vehicle
    float steer = steer_angle;
    bool brake = false, back = false;
    int wants = 0;
    auto* vc = controller_.of(*this);
    if (vc && vc->enabled()) {
        speed = vc->speed_kmh / 3.6f;
        steer = vc->applied.steer * vc->steer_limit(vc->speed_kmh);
        brake = vc->applied.brake > 0.05f || vc->hand_brake ||
                (vc->applied.throttle < -0.05f && speed > 0.5f);
        back = vc->reversing;
        if (std::fabs(vc->applied.steer) > 0.3f) wants = vc->applied.steer > 0 ? 1 : -1;
    } else {
        if (std::fabs(speed) > 0.5f) {
            const float slope = yaw_rate * wheelbase / speed;
            // The arc tangent of a zero is that zero.
            steer = std::clamp((slope == 0 ? slope : std::atan(slope)) * kDegrees, -35.0f, 35.0f);
        } else if (first)
            steer = 0;
        brake = !first && speed > 0.5f && (speed - last_speed_) / dt < -1.5f;
        back = speed < -0.3f;
        if (std::fabs(steer) > 8) wants = steer > 0 ? 1 : -1;
    }
    float along = first ? 0 : (speed - last_speed_) / dt;
    last_speed_ = speed;

    wheel_turn = within_turn(wheel_turn + speed * dt / std::max(0.05f, wheel_radius) * kDegrees);
    if (wheel_turn < 0) wheel_turn += 360;
    steer_angle = follow(steer_angle, steer, dt, 0.08f);
    // The body leans out of a turn (the pull of the turn is speed times turn rate) and dips its
    // nose when the vehicle slows, lifts it when it speeds up.
    float lean = std::clamp(0.6f * speed * yaw_rate, -max_roll, max_roll);
    float dip = std::clamp(-0.5f * std::clamp(along, -8.0f, 8.0f), -max_pitch, max_pitch);
    roll = follow(roll, lean, dt, sway_seconds);
    pitch = follow(pitch, dip, dt, sway_seconds * 1.5f);
    braking = brake;
    reversing = back;
    door_share = std::clamp(door_share + (doors_open ? dt : -dt) / std::max(0.05f, door_seconds),
                            0.0f, 1.0f);
    if (wants != indicator) blink_ = 0;
    indicator = wants;
    blink_ += dt;
    indicator_lit = indicator != 0 && std::fmod(blink_, 0.8f) < 0.4f;
    owe_poses(shape);
}

void VehicleLooks::owe_poses(Shape* shape) {
    if (!shape) return;
    shape->owe_poses(*this, [](Component& looks, Shape& s) {
        static_cast<VehicleLooks&>(looks).write_poses(s);
    });
    // The snow on top leans with the body.
    if (Shape* over = cover.get(); over && over != shape)
        over->owe_poses(*this, [](Component& looks, Shape& s) {
            const auto& self = static_cast<VehicleLooks&>(looks);
            s.pose("body").turn = {self.pitch, 0, self.roll};
        });
}

void VehicleLooks::write_poses(Shape& shape) const {
    shape.pose("body").turn = {pitch, 0, roll};
    for (int k = 0; k < 4; ++k)
        shape.pose(kWheels[k]).turn = {wheel_turn, k < 2 ? steer_angle : 0, 0};
    float open = door_share * door_share * (3 - 2 * door_share);
    for (int n = 0; n < doors; ++n) {
        std::string door = "door_" + std::to_string(n);
        shape.pose(door + "_a").turn = {0, -door_angle * open, 0};
        shape.pose(door + "_b").turn = {0, door_angle * open, 0};
    }
    shape.pose("brake_lamps").shown = braking;
    shape.pose("reverse_lamps").shown = reversing;
    shape.pose("indicator_left").shown = indicator < 0 && indicator_lit;
    shape.pose("indicator_right").shown = indicator > 0 && indicator_lit;
}

void VehicleLooks::reflect(ClassBuilder<VehicleLooks>& c) {
    c.field("model", &VehicleLooks::model)
        .field("cover", &VehicleLooks::cover)
        .field("wheel_radius", &VehicleLooks::wheel_radius)
        .field("wheelbase", &VehicleLooks::wheelbase)
        .field("doors", &VehicleLooks::doors)
        .field("door_angle", &VehicleLooks::door_angle)
        .field("door_seconds", &VehicleLooks::door_seconds)
        .field("max_roll", &VehicleLooks::max_roll)
        .field("max_pitch", &VehicleLooks::max_pitch)
        .field("sway_seconds", &VehicleLooks::sway_seconds)
        .field("doors_open", &VehicleLooks::doors_open)
        .field("door_share", &VehicleLooks::door_share)
        .field("wheel_turn", &VehicleLooks::wheel_turn)
        .field("steer_angle", &VehicleLooks::steer_angle)
        .field("roll", &VehicleLooks::roll)
        .field("pitch", &VehicleLooks::pitch)
        .field("braking", &VehicleLooks::braking)
        .field("reversing", &VehicleLooks::reversing)
        .field("indicator", &VehicleLooks::indicator)
        .field("indicator_lit", &VehicleLooks::indicator_lit);
}

}  // namespace engine
