/*
 * Registers the world components, each under a string equal to its class name, odd spellings
 * included. Level data names a component by this string, so changing one here means changing the
 * levels that use it.
 */
#include "Animationtriger.h"
#include "collisionDetector.h"
#include "destroy_auto.h"
#include "moving_car.h"
#include "platform/engine/Reflection.h"
#include "police_siran.h"
#include "rotating.h"
#include "stop_me.h"
#include "trafic_light.h"
#include "triger2.h"
#include "walkingDie.h"

void register_world_classes(engine::Registry& registry) {
    registry.add<trafic_light>("trafic_light");
    registry.add<stop_me>("stop_me");
    registry.add<rotating>("rotating");
    registry.add<moving_car>("moving_car");
    registry.add<walkingDie>("walkingDie");
    registry.add<police_siran>("police_siran");
    registry.add<triger2>("triger2");
    registry.add<Animationtriger>("Animationtriger");
    registry.add<destroy_auto>("destroy_auto");
    registry.add<collisionDetector>("collisionDetector");
}
