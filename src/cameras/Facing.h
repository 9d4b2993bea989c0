#pragma once
// Rotations the showcase cameras share: turning an object to look at a point with the world's up
// kept up, and circling a point.

#include "platform/engine/Math.h"

namespace cameras {

constexpr float kDegrees = 3.14159265358979f / 180.0f;

// The rotation whose forward (+Z) points along `direction` with no roll; `fallback` when the
// direction is zero.
inline engine::Quat look_rotation(const engine::Vec3& direction, const engine::Quat& fallback) {
    const float flat = std::sqrt(direction.x * direction.x + direction.z * direction.z);
    if (flat < 1e-6f && std::fabs(direction.y) < 1e-6f) return fallback;
    const float yaw = std::atan2(direction.x, direction.z);
    const float pitch = -std::atan2(direction.y, flat);  // positive tilt looks down
    return (engine::Quat::axis_angle({0, 1, 0}, yaw) * engine::Quat::axis_angle({1, 0, 0}, pitch))
        .normalized();
}

}  // namespace cameras
