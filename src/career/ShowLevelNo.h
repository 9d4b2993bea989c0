#pragma once
// The level banner: "Level N" for the level in play, written when the banner is first shown.

#include "platform/engine/Engine.h"
#include "platform/ui/Ui.h"

class ShowLevelNo : public engine::Component {
  public:
    engine::CompRef<engine::Text> levelno;

    void on_start() override;

    static void reflect(engine::ClassBuilder<ShowLevelNo>& c);
};
