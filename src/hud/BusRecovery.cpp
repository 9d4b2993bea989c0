/*
 * Keeps the pose the bus was placed with, then watches the reset key every frame and the bus's
 * height and tilt every physics step. Each of these ends in reset_bus, which picks the pose to
 * return to, clears the tilt time and counts the reset. Callers that hold no reference to the
 * component come in through reset_player_bus.
 */
#include "BusRecovery.h"

#include <cmath>

#include "career/LevelHandle.h"
#include "platform/engine/Reflection.h"
#include "platform/input/DriveInput.h"
#include "platform/log/Log.h"
#include "platform/physics/Physics.h"

engine::CompRef<BusRecovery> BusRecovery::instance;

void BusRecovery::on_activate() {
    instance = this;
}

void BusRecovery::on_start() {
    home_position = object().position();
    engine::Vec3 f = object().rotation().forward();
    // The angle is measured from +z towards +x, so a forward of (1, 0, 0) gives 90 degrees. Pitch
    // and roll are dropped, so a return to this pose is level.
    home_heading = std::atan2(f.x, f.z) * 57.2957795f;
}

void BusRecovery::on_frame() {
    if (engine::DriveInput::device().reset) reset_bus();
}

void BusRecovery::on_physics_step() {
    engine::Object& bus = object();
    if (bus.position().y < lowest_height) {
        logging::info("BusRecovery: the bus left the world; putting it back");
        reset_bus();
        return;
    }
    // cos 70 degrees: on its side or worse.
    tilted_for = bus.rotation().up().y < 0.34f ? tilted_for + engine::Engine::kPhysicsStep : 0;
    // A single step above the tilt limit zeroes the sum, so only an unbroken spell on the side
    // gets here.
    if (tilted_for >= upside_down_seconds) {
        logging::info("BusRecovery: the bus lies on its side; putting it back");
        reset_bus();
    }
}

void BusRecovery::reset_bus() {
    engine::Object& bus = object();
    auto* body = bus.get_component<engine::Rigidbody>();
    // Leaving here keeps tilted_for, so a bus still lying over is tried again on the next physics
    // step.
    if (body && body->is_kinematic) return;  // frozen at a stop: passengers are walking to it
    engine::Vec3 position = home_position;
    engine::Quat rotation = engine::Quat::euler({0, home_heading, 0});
    if (LevelHandle* route = LevelHandle::instance.get()) {
        engine::Object* place = nullptr;
        // The counter is one ahead of the list index: at 2 the bus goes to entry 1, and at 0 no
        // stop is done yet.
        if (route->counter > 0 && route->counter <= route->stop_count()) {
            engine::ObjRef stop =
                route->picksanddroppoints[static_cast<size_t>(route->counter - 1)];
            place = stop.get();
        }
        // Also covers a list entry whose object is gone.
        if (!place) place = route->start_position.get();
        if (place) {
            position = place->position();
            rotation = place->rotation();
        }
    }
    // A little above the road, so the wheels settle onto it.
    bus.set_position({position.x, position.y + 0.3f, position.z});
    bus.set_rotation(rotation);
    tilted_for = 0;
    ++resets;
}

void BusRecovery::reset_player_bus() {
    engine::Object* bus = engine::engine().find_with_tag("Player");
    if (!bus) return;
    auto* recovery = bus->get_component<BusRecovery>();
    if (!recovery) recovery = bus->add_component<BusRecovery>();
    recovery->reset_bus();
}

void BusRecovery::reflect(engine::ClassBuilder<BusRecovery>& c) {
    c.global("instance", &BusRecovery::instance)
        .field("home_position", &BusRecovery::home_position)
        .field("home_heading", &BusRecovery::home_heading)
        .field("upside_down_seconds", &BusRecovery::upside_down_seconds)
        .field("lowest_height", &BusRecovery::lowest_height)
        .field("tilted_for", &BusRecovery::tilted_for)
        .field("resets", &BusRecovery::resets)
        .op("reset_bus", &BusRecovery::reset_bus);
}
