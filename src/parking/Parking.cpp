#include "Parking.h"

#include "career/LevelInterface.h"
#include "career/Timer.h"
#include "core/Modes.h"

engine::CompRef<Parking> Parking::instance;

void Parking::on_activate() {
    instance = this;
    for (auto& p : passengers) set_shown(p, false);
    playerCar = engine::engine().find_with_tag("Player");
}

void Parking::on_trigger_enter(engine::Object& other) {
    if (other.tag() != "Player") return;
    // A level is built before its bus is placed, so a zone that became active with the level
    // found no bus then: the bus that enters is the one to freeze.
    if (!playerCar.get()) playerCar = &other;
    freeze(playerCar.get(), true);
    if (LevelInterface* gui = mode_interface(modes::kParking); gui && !gui->disable_obj.empty())
        set_shown(gui->disable_obj[0], false);
    if (Timer* timer = Timer::instance.get()) timer->StartTime += kAddedSeconds;
}

void Parking::reflect(engine::ClassBuilder<Parking>& c) {
    c.global("instance", &Parking::instance)
        .field("passengers", &Parking::passengers)
        .field("playerCar", &Parking::playerCar);
}
