#pragma once
// The level countdown: counts the remaining seconds down in scaled time while its object is
// shown, displays whole seconds and fails the level once when it reaches zero.

#include "platform/engine/Engine.h"
#include "platform/ui/Ui.h"

class Timer : public engine::Component {
  public:
    static engine::CompRef<Timer> instance;
    float StartTime = 0;
    engine::CompRef<engine::Text> timerText;
    // Set when the countdown has reached zero and asked the level to fail, so it asks once; more
    // time on the clock clears it.
    bool time_up_reported = false;

    void on_activate() override;
    void on_start() override;
    void on_frame() override { countdownTimer(); }

    void countdownTimer();
    // More time on the clock (a revived level); reaching zero again fails the level again.
    void add_time(float seconds);

    static void reflect(engine::ClassBuilder<Timer>& c);
};
