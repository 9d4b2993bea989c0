#include "NitroEffect.h"

engine::CompRef<NitroEffect> NitroEffect::instance;

void NitroEffect::on_activate() {
    instance = this;
}

void NitroEffect::on_start() {
    myCam = object().get_component<engine::Camera>();
}

void NitroEffect::reflect(engine::ClassBuilder<NitroEffect>& c) {
    c.global("instance", &NitroEffect::instance)
        .field("myCam", &NitroEffect::myCam)
        .field("target", &NitroEffect::target)
        .field("fovSpeed", &NitroEffect::fovSpeed);
}
