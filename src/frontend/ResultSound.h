#pragma once
// Sounds a level's result each time its panel comes up: the win jingle on the success panel, the
// fail sound on the failure panel, through the level's interface sound player (so at the
// player's sound level).

#include "platform/engine/Engine.h"

class ResultSound : public engine::Component {
  public:
    bool won = false;

    void on_activate() override;

    static void reflect(engine::ClassBuilder<ResultSound>& c);
};
