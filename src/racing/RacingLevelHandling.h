#pragma once
// On each race level template: where the player's bus, the AI bus and the cut-scene are placed.
// The AI start point also carries the course the AI bus drives (a WaypointPath).

#include "platform/engine/Engine.h"

class RacingLevelHandling : public engine::Component {
  public:
    engine::ObjRef Player_Pos;
    engine::ObjRef AI_Start_Pos;
    engine::ObjRef CutsenePoint;

    static void reflect(engine::ClassBuilder<RacingLevelHandling>& c);
};
