/*
 * Turns the bus's contact with the zone into a lost parking level.
 */
#include "ParkingLevelEnd.h"

#include "career/LevelInterface.h"
#include "core/Modes.h"
#include "platform/log/Log.h"

void ParkingLevelEnd::on_trigger_enter(engine::Object& other) {
    if (other.tag() != "Player") return;
    logging::debug(object().path(), ": the bus touched a failure zone");
    // Done before the interface lookup, so the bus freezes even without one.
    freeze(&other, true);
    if (LevelInterface* gui = mode_interface(modes::kParking)) gui->fail_game();
}

void ParkingLevelEnd::reflect(engine::ClassBuilder<ParkingLevelEnd>&) {}
