/*
 * Multiplies a cached turn into the object's rotation each frame. For a tyre that comes off,
 * activation stores the angles and schedules off_me, which zeroes them; deactivation puts them
 * back. Without that restore the next activation would store zeros and the tyre would stay still.
 */
#include "rotating.h"

#include <cstring>

#include "core/GameManager1.h"

void rotating::on_activate() {
    if (!is_tyre_off) return;
    x = xAngle;
    y = yAngle;
    z = zAngle;
    schedule("off_me", wait_time);
}

void rotating::off_me() {
    if (!is_tyre_off) return;
    xAngle = yAngle = zAngle = 0;
}

void rotating::on_deactivate() {
    if (!is_tyre_off) return;
    xAngle = x;
    yAngle = y;
    zAngle = z;
}

void rotating::on_frame() {
    if (GameManager1::is_light_red) return;
    // The same angles to the bit give the same turn: it is worked out again only when they change.
    const engine::Vec3 angles{xAngle, yAngle, zAngle};
    if (!turn_known_ || std::memcmp(&angles, &turn_angles_, sizeof angles) != 0) {
        turn_ = engine::Quat::euler(angles);
        turn_angles_ = angles;
        turn_known_ = true;
    }
    const engine::Quat& turn = turn_;
    engine::Object& o = object();
    // The order of the product picks the axes: the turn on the right acts about the object's own,
    // on the left about the world's. Normalizing keeps rounding errors from building up over the
    // frames.
    if (is_self)
        o.set_local_rotation((o.local_rotation() * turn).normalized());
    else
        o.set_rotation((turn * o.rotation()).normalized());
}

void rotating::reflect(engine::ClassBuilder<rotating>& c) {
    c.field("xAngle", &rotating::xAngle)
        .field("yAngle", &rotating::yAngle)
        .field("zAngle", &rotating::zAngle)
        .field("is_self", &rotating::is_self)
        .field("is_tyre_off", &rotating::is_tyre_off)
        .field("wait_time", &rotating::wait_time)
        .field("x", &rotating::x)
        .field("y", &rotating::y)
        .field("z", &rotating::z)
        .op("off_me", &rotating::off_me);
}
