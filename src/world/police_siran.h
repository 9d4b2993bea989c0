#pragma once
// The flashing lamps of a police car: red and blue swap at every physics step, and the car's own
// siren sounds at 0.7 while a level is played and not paused, silent otherwise.

#include "platform/engine/Engine.h"

class police_siran : public engine::Component {
  public:
    engine::ObjRef red;
    engine::ObjRef blue;
    bool is_change = false;

    void on_physics_step() override;

    static void reflect(engine::ClassBuilder<police_siran>& c);
};
