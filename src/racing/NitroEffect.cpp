/*
 * A boost raises the wanted field of view 16 degrees above the starting one for 1.5 s, and
 * on_frame moves the camera toward the wanted value by a limited step per frame.
 * NitroButton::press reaches the component through the published instance and calls Boost, which
 * sets the timer and turns the effects on. on_frame counts the timer down and turns them off once
 * it reaches zero.
 */
#include "NitroEffect.h"

#include <algorithm>

#include "RaceModeUI.h"
#include "career/LevelInterface.h"

engine::CompRef<NitroEffect> NitroEffect::instance;

namespace {

constexpr float kKickDegrees = 16;
constexpr float kKickSeconds = 1.5f;

}  // namespace

void NitroEffect::on_activate() {
    instance = this;
}

void NitroEffect::on_start() {
    myCam = object().get_component<engine::Camera>();
    if (engine::Camera* cam = myCam.get()) base_fov = cam->field_of_view;
}

void NitroEffect::Boost() {
    // A press during a running kick is ignored, so it neither extends the time nor restarts the
    // sound.
    if (!myCam.get() || boost_left > 0) return;
    boost_left = kKickSeconds;
    show_effects(true);
}

void NitroEffect::show_effects(bool on) {
    RaceModeUI* ui = RaceModeUI::instance.get();
    if (!ui) return;
    set_shown(ui->speedParticle, on);
    engine::AudioSource* sound = ui->NOSAudio.get();
    if (!sound) return;
    sound->object().set_active(on);
    if (on) sound->play();
}

void NitroEffect::on_frame() {
    engine::Camera* cam = myCam.get();
    if (!cam) return;
    float dt = engine::engine().delta_time();
    if (boost_left > 0) {
        // Clamping at zero makes the equality test below exact, and the outer check lets it
        // succeed once per boost.
        boost_left = std::max(0.0f, boost_left - dt);
        if (boost_left == 0) show_effects(false);
    }
    float wanted = base_fov + (boost_left > 0 ? kKickDegrees : 0);
    float step = fovSpeed * dt;
    // The min and max stop the step from overshooting. With fovSpeed 20 and a dt of 0.05 the step
    // is 1 degree, so 60 goes to 61, while 75.5 on the way to 76 stops at 76.
    cam->field_of_view = wanted > cam->field_of_view ? std::min(wanted, cam->field_of_view + step)
                                                     : std::max(wanted, cam->field_of_view - step);
}

void NitroEffect::reflect(engine::ClassBuilder<NitroEffect>& c) {
    c.global("instance", &NitroEffect::instance)
        .field("myCam", &NitroEffect::myCam)
        .field("target", &NitroEffect::target)
        .field("fovSpeed", &NitroEffect::fovSpeed)
        .field("boost_left", &NitroEffect::boost_left)
        .field("base_fov", &NitroEffect::base_fov)
        .op("Boost", &NitroEffect::Boost);
}

void NitroButton::press() {
    if (NitroEffect* nitro = NitroEffect::instance.get()) nitro->Boost();
}

void NitroButton::reflect(engine::ClassBuilder<NitroButton>& c) {
    c.op("press", &NitroButton::press);
}
