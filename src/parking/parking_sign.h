#pragma once
// A guidance arrow: every frame it turns about the up axis to face the one target that all
// arrows share. Until a target is given the arrow keeps the orientation the level gave it.

#include "platform/engine/Engine.h"

class parking_sign : public engine::Component {
  public:
    static engine::ObjRef park;

    void on_frame() override;

    void change_arrow(engine::Object* obj) { set_target(obj); }
    // What change_arrow does, for callers without an arrow at hand.
    static void set_target(engine::Object* obj) { park = obj; }

    static void reflect(engine::ClassBuilder<parking_sign>& c);
};
