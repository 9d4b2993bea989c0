#pragma once
// A pedestrian that falls when the bus hits it: its controller's "Die" is set, it cries with a
// female or male voice, vanishes 2 s after the hit and comes back 5 s later.

#include "frontend/interactiveSound.h"
#include "platform/anim/Animator.h"
#include "platform/engine/Engine.h"

class walkingDie : public engine::Component {
  public:
    engine::CompRef<interactiveSound> intrcsound;
    // The pedestrian's own controller; when the level names none, the one on its object.
    engine::CompRef<engine::Animator> die_animator;
    bool is_famele = false;

    void on_start() override;
    void on_collision_enter(engine::Object& other) override;

    void disable_object();
    void enable_object();

    static void reflect(engine::ClassBuilder<walkingDie>& c);
};
