/*
 * Adds the career components to a registry, each under a string equal to its C++ class name, the
 * kind of key level_interface uses to find a class; a new component here needs its own line.
 */
#include "GameStarter.h"
#include "LevelHandle.h"
#include "PassengerStop.h"
#include "PassengrPath.h"
#include "ShowLevelNo.h"
#include "Timer.h"
#include "passangerMovement.h"
#include "passangercontroller.h"
#include "platform/engine/Reflection.h"

void register_career_classes(engine::Registry& registry) {
    registry.add<GameStarter>("GameStarter");
    registry.add<LevelHandle>("LevelHandle");
    registry.add<passangercontroller>("passangercontroller");
    registry.add<passangerMovement>("passangerMovement");
    registry.add<PassengrPath>("PassengrPath");
    registry.add<PassengerStop>("PassengerStop");
    registry.add<Timer>("Timer");
    registry.add<ShowLevelNo>("ShowLevelNo");
}
