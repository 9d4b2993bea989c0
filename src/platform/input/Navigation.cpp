/*
 * Reduces a stick to one of four directions and times the repeats of a held direction, keeping the
 * next due time between calls.
 */
#include "Navigation.h"

#include <cmath>

#include "Bindings.h"

namespace engine {

NavDirection stick_direction(float x, float y) {
    float px = past_dead_zone(x, kStickDeadZone), py = past_dead_zone(y, kStickDeadZone);
    if (px == 0 && py == 0) return NavDirection::none;
    // An exact diagonal counts as horizontal.
    if (std::fabs(px) >= std::fabs(py)) return px < 0 ? NavDirection::left : NavDirection::right;
    return py < 0 ? NavDirection::up : NavDirection::down;
}

// Held from 10.0, a direction fires at 10.0, 10.4 and 10.52; changing it fires at once and
// restarts the delay.
bool NavRepeat::step(NavDirection held, double now) {
    if (held != held_) {
        held_ = held;
        next_ = now + kDelay;
        return held != NavDirection::none;
    }
    if (held == NavDirection::none || now < next_) return false;
    next_ += kInterval;
    if (next_ <= now) next_ = now + kInterval;  // a long stall does not move it many times
    return true;
}

}  // namespace engine
