#pragma once
// Bus-station doors: both leaves open (their "OpenDoor") when a vehicle tagged "cube" enters the
// volume, and stay open.

#include "platform/anim/Animator.h"
#include "platform/engine/Engine.h"

class triger2 : public engine::Component {
  public:
    engine::CompRef<engine::Animator> myDoor;
    engine::CompRef<engine::Animator> myDoorright;

    void on_trigger_enter(engine::Object& other) override;

    static void reflect(engine::ClassBuilder<triger2>& c);
};
