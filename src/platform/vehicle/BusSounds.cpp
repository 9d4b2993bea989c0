/*
 * Plays bus sounds by comparing the VehicleLooks state with the copy kept from the frame before,
 * so a sound marks a change and not a lasting state. on_frame handles doors and indicator itself
 * and passes speed and braking to follow_brakes, which also tracks the time between brake sounds.
 * Boarding is heard through the trigger callback, which relies on the door state on_frame last
 * stored.
 */
#include "BusSounds.h"

#include <cmath>

#include "Vehicle.h"
#include "VehicleLooks.h"
#include "platform/log/Log.h"

namespace engine {

namespace {
constexpr float kBrakeSoundKmh = 10;  // slower than this the brakes bite quietly
constexpr float kRestKmh = 0.5f;
}  // namespace

void BusSounds::play(const std::string& clip) {
    if (!effects) effects = object().get_component<AudioSource>();
    if (AudioSource* a = effects.get()) a->play_one_shot(clip);
}

void BusSounds::on_start() {
    if (!object().get_component<VehicleLooks>())
        logging::warn(object().path(), ": BusSounds follows a VehicleLooks, and there is none");
}

void BusSounds::on_frame() {
    auto* looks = object().get_component<VehicleLooks>();
    if (!looks) return;
    if (looks->doors_open != doors_open) {
        doors_open = looks->doors_open;
        play(doors_open ? door_open_clip : door_close_clip);
        if (AudioSource* talk = chatter.get()) {
            if (doors_open)
                talk->play();
            else
                talk->stop();
        }
    }
    // Differs on both edges, so the clip plays when the lamp lights and when it goes out.
    if (looks->indicator_lit != lamp_lit) {
        lamp_lit = looks->indicator_lit;
        play(indicator_clip);
    }
    auto* vehicle = object().get_component<VehicleController>();
    // Without a VehicleController the speed is 0, which starts no brake sound.
    follow_brakes(vehicle ? vehicle->speed_kmh : 0, looks->braking, Engine::current().delta_time());
}

void BusSounds::follow_brakes(float speed_kmh, bool brake_applied, float dt) {
    float speed = std::fabs(speed_kmh);
    since_brake_sound += dt;
    if (brake_applied && !braking && speed > kBrakeSoundKmh) {
        if (since_brake_sound >= brake_sound_gap) {
            play(brake_clip);
            since_brake_sound = 0;
        }
        // Set even when the gap kept the brake clip silent, so the release at rest is still heard.
        // Braking from 40 km/h sets it, dropping below 0.5 with the brake held plays the release
        // clip once, and letting go while still rolling cancels it.
        release_pending = true;
    }
    braking = brake_applied;
    if (!braking) release_pending = false;
    if (release_pending && speed < kRestKmh) {
        play(brake_release_clip);
        release_pending = false;
    }
}

void BusSounds::on_trigger_enter(Object& other) {
    if (doors_open && other.tag() == passenger_tag) play(board_clip);
}

void BusSounds::on_deactivate() {
    if (AudioSource* talk = chatter.get()) talk->stop();
    // With the copies cleared, doors still open on the next frame count as a change and start the
    // chatter again.
    doors_open = braking = lamp_lit = release_pending = false;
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
        .field("brake_sound_gap", &BusSounds::brake_sound_gap)
        .field("doors_open", &BusSounds::doors_open)
        .field("braking", &BusSounds::braking)
        .field("lamp_lit", &BusSounds::lamp_lit)
        .field("release_pending", &BusSounds::release_pending)
        .field("since_brake_sound", &BusSounds::since_brake_sound);
}

}  // namespace engine
