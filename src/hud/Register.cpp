/*
 * Adds the HUD component classes to the given registry, each under a string equal to its class
 * name.
 */
#include "BusRecovery.h"
#include "ingamegui.h"
#include "ingameguiPickUp.h"
#include "RouteGuide.h"
#include "platform/engine/Reflection.h"
#include "snowingamegui.h"

void register_hud_classes(engine::Registry& registry) {
    registry.add<ingameguiPickUp>("ingameguiPickUp");
    registry.add<snowingamegui>("snowingamegui");
    registry.add<ingamegui>("ingamegui");
    registry.add<BusRecovery>("BusRecovery");
    registry.add<RouteGuide>("RouteGuide");
}
