#pragma once
// A depot gate that opens when the bus enters its volume: its controller is switched on and plays
// "gate_animation_levl6".

#include "platform/anim/Animator.h"
#include "platform/engine/Engine.h"

class Animationtriger : public engine::Component {
  public:
    engine::CompRef<engine::Animator> gate;

    void on_trigger_enter(engine::Object& other) override;

    static void reflect(engine::ClassBuilder<Animationtriger>& c);
};
