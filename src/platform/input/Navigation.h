#pragma once
// Moving through the interface with a gamepad's D-pad or stick: which way it points, and when a
// held direction moves the focus again (once at once, then after a delay at a steady rate, as a
// held key repeats).

namespace engine {

enum class NavDirection { none, up, down, left, right };

// The direction of a stick (x to the right, y down, as SDL reports them, each -1..1): none
// inside the driving's dead zone, else along the axis pushed further.
NavDirection stick_direction(float x, float y);

class NavRepeat {
  public:
    static constexpr double kDelay = 0.4;      // seconds held before the first repeat
    static constexpr double kInterval = 0.12;  // seconds between repeats after it
    // The direction held in this frame at `now` (seconds): whether the focus moves this frame.
    bool step(NavDirection held, double now);

  private:
    NavDirection held_ = NavDirection::none;
    double next_ = 0;
};

}  // namespace engine
