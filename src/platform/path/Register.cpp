/*
 * Registers the three path component classes by name with the given registry.
 */
#include "Path.h"

void register_path_classes(engine::Registry& registry) {
    using namespace engine;
    registry.add<WaypointPath>("WaypointPath");
    registry.add<PathFollower>("PathFollower");
    registry.add<PathStopZone>("PathStopZone");
}
