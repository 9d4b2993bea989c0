/*
 * Adds the two core component classes to the registry by name.
 */
#include "GameManager1.h"
#include "GameManger.h"
#include "platform/engine/Reflection.h"

void register_core_classes(engine::Registry& registry) {
    registry.add<GameManager1>("GameManager1");
    registry.add<GameManger>("GameManger");
}
