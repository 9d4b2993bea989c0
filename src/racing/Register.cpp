/*
 * Adds the racing components to the engine's registry, each under a string equal to its class
 * name. NitroButton is declared in NitroEffect.h, so it has no include of its own. A new racing
 * component needs its line here too.
 */
#include "AISpeed.h"
#include "FinishTrigger.h"
#include "NitroEffect.h"
#include "OpponentSearching.h"
#include "RaceClock.h"
#include "RaceModeUI.h"
#include "RacingLevelHandling.h"
#include "RacingMode.h"
#include "platform/engine/Reflection.h"

void register_racing_classes(engine::Registry& registry) {
    registry.add<RacingMode>("RacingMode");
    registry.add<RacingLevelHandling>("RacingLevelHandling");
    registry.add<OpponentSearching>("OpponentSearching");
    registry.add<RaceModeUI>("RaceModeUI");
    registry.add<FinishTrigger>("FinishTrigger");
    registry.add<AISpeed>("AISpeed");
    registry.add<NitroEffect>("NitroEffect");
    registry.add<NitroButton>("NitroButton");
    registry.add<RaceClock>("RaceClock");
}
