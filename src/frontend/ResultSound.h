#pragma once
// Sounds a level's result as its panel comes up: the win jingle on the success panel, the fail
// sound on the failure panel, through the level's interface sound player (so at the player's
// sound level). Once per result: the failure panel coming back after the revive offer is
// declined stays quiet; a revive that puts the bus back on the road rearms it for the next
// failure.

#include "platform/engine/Engine.h"

class ResultSound : public engine::Component {
  public:
    bool won = false;
    bool sounded = false;  // this result has been heard

    void on_activate() override;
    void rearm();

    static void reflect(engine::ClassBuilder<ResultSound>& c);
};
