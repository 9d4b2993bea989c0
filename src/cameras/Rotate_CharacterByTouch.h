#pragma once
// Turns a model towards a centre point and twists it by the first finger's horizontal movement.
// The twist does not add up: each frame with movement faces the centre anew and turns it by that
// frame's movement, and the last orientation stays when the finger rests or lifts.

#include "platform/engine/Engine.h"
#include "platform/input/Input.h"

class Rotate_CharacterByTouch : public engine::Component {
  public:
    engine::Touch touch;     // the first touch as read in the latest frame
    engine::Vec3 rotationY;  // the twist of the latest frame with movement, Euler degrees
    engine::ObjRef center;
    float rotationSpeed = 1;  // degrees of twist per pixel

    void on_frame() override;

    static void reflect(engine::ClassBuilder<Rotate_CharacterByTouch>& c);
};
