#pragma once
// What the revive panel binds besides `riveve_ads.revive_again`, so that a revived player can
// drive on: the failure switched the bus off, and this switches it back on.

#include "platform/engine/Engine.h"

class LevelRevival : public engine::Component {
  public:
    // Activates the level's bus (the object tagged "Player"), found even while it is off.
    void bring_back_bus();

    static void reflect(engine::ClassBuilder<LevelRevival>& c);
};
