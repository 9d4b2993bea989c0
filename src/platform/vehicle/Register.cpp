/*
 * Adds the vehicle components to the engine's registry, each under a string equal to its C++ class
 * name, through one function taking the registry.
 */
#include "BusSounds.h"
#include "Vehicle.h"
#include "VehicleLooks.h"

void register_vehicle_classes(engine::Registry& registry) {
    using namespace engine;
    registry.add<VehicleController>("VehicleController");
    registry.add<MobileControlScheme>("MobileControlScheme");
    registry.add<AiVehicleController>("AiVehicleController");
    registry.add<RoadGraph>("RoadGraph");
    registry.add<Autopilot>("Autopilot");
    registry.add<BusSounds>("BusSounds");
    registry.add<VehicleLooks>("VehicleLooks");
}
