#pragma once
// Sits on the race camera and publishes itself; it keeps the camera of its own object. A nitro
// (`Boost`, from the driving panel's nitro button) kicks the camera's field of view wider for
// a moment with the nitro sound and the speed lines of the race interface, then eases back;
// `fovSpeed` is how fast the view widens and narrows (degrees per second). Nothing happens
// until the button is pressed.

#include "platform/engine/Camera.h"
#include "platform/engine/Engine.h"

class NitroEffect : public engine::Component {
  public:
    static engine::CompRef<NitroEffect> instance;
    engine::CompRef<engine::Camera> myCam;
    engine::ObjRef target;
    float fovSpeed = 0;
    // The nitro's working state: seconds of kick left, and the camera's own field of view.
    float boost_left = 0;
    float base_fov = 0;

    void on_activate() override;
    void on_start() override;
    void on_frame() override;

    void Boost();

    static void reflect(engine::ClassBuilder<NitroEffect>& c);

  private:
    void show_effects(bool on);
};

// The nitro button of the race's driving panel: the race camera is placed with the bus, so the
// button reaches it through its published slot.
class NitroButton : public engine::Component {
  public:
    void press();
    static void reflect(engine::ClassBuilder<NitroButton>& c);
};
