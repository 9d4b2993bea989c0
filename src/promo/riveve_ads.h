#pragma once
// The revive panel: in front of everything while it shows, and its button puts the player back
// into the level.

#include "platform/engine/Engine.h"

class riveve_ads : public engine::Component {
  public:
    engine::ObjRef fail_panel;
    engine::ObjRef ingame_panel;

    void on_create() override;

    void revive_again();

    static void reflect(engine::ClassBuilder<riveve_ads>& c);
};
