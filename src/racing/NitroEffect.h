#pragma once
// Sits on the race camera and publishes itself; it keeps the camera of its own object. The
// fields carry a field-of-view kick (`fovSpeed`, degrees per second towards `target`'s view)
// that nothing in the game drives yet.

#include "platform/engine/Camera.h"
#include "platform/engine/Engine.h"

class NitroEffect : public engine::Component {
  public:
    static engine::CompRef<NitroEffect> instance;
    engine::CompRef<engine::Camera> myCam;
    engine::ObjRef target;
    float fovSpeed = 0;

    void on_activate() override;
    void on_start() override;

    static void reflect(engine::ClassBuilder<NitroEffect>& c);
};
