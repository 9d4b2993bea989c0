#pragma once
// A spinning prop (a wheel, a fan, a windmill): turns by a fixed angle every frame, whatever the
// frame time and even while the game is paused, and stands still while the lights show red. A
// tyre that comes off (`is_tyre_off`) stops for good `wait_time` s after it becomes active and
// spins again after its next activation.

#include "platform/engine/Engine.h"

class rotating : public engine::Component {
  public:
    float xAngle = 0, yAngle = 0, zAngle = 0;  // degrees per frame
    bool is_self = false;                      // own axes (true) or the world's (false)
    bool is_tyre_off = false;
    float wait_time = 0;
    float x = 0, y = 0, z = 0;  // the angles at activation, restored at deactivation

    void on_activate() override;
    void on_deactivate() override;
    void on_frame() override;

    void off_me();

    static void reflect(engine::ClassBuilder<rotating>& c);

  private:
    // The turn a frame makes, kept with the angles it was worked out from.
    engine::Vec3 turn_angles_;
    engine::Quat turn_;
    bool turn_known_ = false;
};
