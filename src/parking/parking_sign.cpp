#include "parking_sign.h"

#include <cmath>

engine::ObjRef parking_sign::park;

void parking_sign::on_frame() {
    engine::Object* target = park.get();
    if (!target) return;
    engine::Vec3 here = object().position();
    engine::Vec3 there = target->position();
    engine::Vec3 flat{there.x - here.x, 0, there.z - here.z};
    // Standing right over the target there is no direction to face: keep the last one.
    if (flat.length() < 1e-4f) return;
    object().set_rotation(engine::Quat::axis_angle({0, 1, 0}, std::atan2(flat.x, flat.z)));
}

void parking_sign::reflect(engine::ClassBuilder<parking_sign>& c) {
    c.global("park", &parking_sign::park).op("change_arrow", &parking_sign::change_arrow);
}
