/*
 * Registers the level's three placement points by field name; RacingMode reads them when it places
 * a race.
 */
#include "RacingLevelHandling.h"

void RacingLevelHandling::reflect(engine::ClassBuilder<RacingLevelHandling>& c) {
    c.field("Player_Pos", &RacingLevelHandling::Player_Pos)
        .field("AI_Start_Pos", &RacingLevelHandling::AI_Start_Pos)
        .field("CutsenePoint", &RacingLevelHandling::CutsenePoint);
}
