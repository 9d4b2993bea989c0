#include "BusSounds.h"

#include <cmath>

#include "Vehicle.h"
#include "platform/physics/Physics.h"

namespace engine {

namespace {
constexpr float kBrakeSoundKmh = 10;  // slower than this the brakes bite quietly
constexpr float kRestKmh = 0.5f;
constexpr float kDrivenKmh = 2;
constexpr float kIndicateSteer = 0.33f;
constexpr float kCentredSteer = 0.1f;
constexpr float kCancelSeconds = 1;
}  // namespace

void BusSounds::play(const std::string& clip) {
    if (!effects) effects = object().get_component<AudioSource>();
    if (AudioSource* a = effects.get()) a->play_one_shot(clip);
}

void BusSounds::on_frame() {
    auto* vehicle = object().get_component<VehicleController>();
    float speed = vehicle ? vehicle->speed_kmh : 0;
    if (std::fabs(speed) > kDrivenKmh) has_driven = true;
    follow_doors();
    if (!vehicle) return;
    const DriveCommand& c = vehicle->applied;
    bool brake_applied = c.brake > 0.1f || (c.throttle < -0.1f && speed > kRestKmh) ||
                         (c.throttle > 0.1f && speed < -kRestKmh);
    float dt = Engine::current().delta_time();
    follow_brakes(speed, brake_applied && !doors_open, dt);
    follow_indicator(c.steer, dt);
}

void BusSounds::follow_doors() {
    auto* body = object().get_component<Rigidbody>();
    bool held = body && body->is_kinematic && has_driven;
    if (held == doors_open) return;
    doors_open = held;
    play(doors_open ? door_open_clip : door_close_clip);
    if (AudioSource* talk = chatter.get()) {
        if (doors_open)
            talk->play();
        else
            talk->stop();
    }
}

void BusSounds::follow_brakes(float speed_kmh, bool brake_applied, float dt) {
    float speed = std::fabs(speed_kmh);
    since_brake_sound += dt;
    if (brake_applied && !braking && speed > kBrakeSoundKmh) {
        if (since_brake_sound >= brake_sound_gap) {
            play(brake_clip);
            since_brake_sound = 0;
        }
        release_pending = true;
    }
    braking = brake_applied;
    if (!braking) release_pending = false;
    if (release_pending && speed < kRestKmh) {
        play(brake_release_clip);
        release_pending = false;
    }
}

void BusSounds::follow_indicator(float steer, float dt) {
    int side = steer > kIndicateSteer ? 1 : (steer < -kIndicateSteer ? -1 : 0);
    if (side != 0) {
        centred_for_ = 0;
        if (side != indicator) {
            indicator = side;
            indicator_lit = true;
            blink_timer_ = 0;
            play(indicator_clip);
            return;
        }
    } else if (indicator != 0) {
        centred_for_ = std::fabs(steer) < kCentredSteer ? centred_for_ + dt : 0;
        if (centred_for_ >= kCancelSeconds) {
            indicator = 0;
            if (indicator_lit) play(indicator_clip);
            indicator_lit = false;
            return;
        }
    }
    if (indicator == 0) return;
    blink_timer_ += dt;
    if (blink_timer_ >= blink_seconds) {
        blink_timer_ -= blink_seconds;
        indicator_lit = !indicator_lit;
        play(indicator_clip);
    }
}

void BusSounds::on_trigger_enter(Object& other) {
    if (doors_open && other.tag() == passenger_tag) play(board_clip);
}

void BusSounds::on_deactivate() {
    if (AudioSource* talk = chatter.get()) talk->stop();
    doors_open = braking = indicator_lit = false;
    indicator = 0;
    release_pending = false;
}

void BusSounds::reflect(ClassBuilder<BusSounds>& c) {
    c.field("effects", &BusSounds::effects)
        .field("chatter", &BusSounds::chatter)
        .field("brake_clip", &BusSounds::brake_clip)
        .field("brake_release_clip", &BusSounds::brake_release_clip)
        .field("door_open_clip", &BusSounds::door_open_clip)
        .field("door_close_clip", &BusSounds::door_close_clip)
        .field("board_clip", &BusSounds::board_clip)
        .field("indicator_clip", &BusSounds::indicator_clip)
        .field("passenger_tag", &BusSounds::passenger_tag)
        .field("blink_seconds", &BusSounds::blink_seconds)
        .field("brake_sound_gap", &BusSounds::brake_sound_gap)
        .field("doors_open", &BusSounds::doors_open)
        .field("braking", &BusSounds::braking)
        .field("indicator", &BusSounds::indicator)
        .field("indicator_lit", &BusSounds::indicator_lit)
        .field("has_driven", &BusSounds::has_driven)
        .field("release_pending", &BusSounds::release_pending)
        .field("since_brake_sound", &BusSounds::since_brake_sound);
}

}  // namespace engine
