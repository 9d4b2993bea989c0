/*
 * Adds the parking behaviours to the caller's registry, each under a string equal to its C++ class
 * name, so a renamed class keeps its registered name until the string changes too.
 */
#include "ArrowTarget.h"
#include "BusPark.h"
#include "FailReason.h"
#include "Parking.h"
#include "ParkingLevelEnd.h"
#include "Parklevels.h"
#include "parking_sign.h"
#include "platform/engine/Reflection.h"

void register_parking_classes(engine::Registry& registry) {
    registry.add<Parklevels>("Parklevels");
    registry.add<ParkingLevelEnd>("ParkingLevelEnd");
    registry.add<Parking>("Parking");
    registry.add<BusPark>("BusPark");
    registry.add<parking_sign>("parking_sign");
    registry.add<ArrowTarget>("ArrowTarget");
    registry.add<FailReason>("FailReason");
}
