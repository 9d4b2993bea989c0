#pragma once
// Lets a camera circle a centre point on its own at a fixed distance, on simulation time (it
// stands still while the game is paused). If the centre moves, the camera returns to its distance
// at `radiusSpeed`.

#include "platform/engine/Engine.h"

class CameraRotating : public engine::Component {
  public:
    engine::ObjRef center;
    engine::Vec3 axis{0, 1, 0};
    engine::Vec3 desiredPosition;  // the point at exactly `radius` from the centre
    float radius = 2;
    float radiusSpeed = 0.5f;  // world units per second
    float rotationSpeed = 80;  // degrees per second

    void on_create() override;
    void on_frame() override;

    static void reflect(engine::ClassBuilder<CameraRotating>& c);
};
