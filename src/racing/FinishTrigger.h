#pragma once
// The finish volume of a race level. It stops whichever bus reaches it and, 4 s after an
// arrival, decides the race:
//
//   player first (the AI later or never)  -> won
//   AI first, then the player             -> lost
//   AI first, the player never            -> no result
//
// An AI arrival sets isPlayer too, so that its own GameLose does nothing: only a player who
// crosses after the AI bus loses.

#include "platform/engine/Camera.h"
#include "platform/engine/Engine.h"

class FinishTrigger : public engine::Component {
  public:
    engine::ObjRef particles;
    engine::CompRef<engine::Camera> cam;
    bool isAI = false;
    bool isPlayer = false;

    void on_activate() override;
    void on_trigger_enter(engine::Object& other) override;

    void GameWin();
    void GameLose();
    void PlayerStop(engine::Object* other);

    static void reflect(engine::ClassBuilder<FinishTrigger>& c);

  private:
    engine::Routine stop_after(engine::ObjRef bus);
    void race_over();
};
