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

    void on_activate() override;
    void on_start() override;
    void on_frame() override { countdownTimer(); }

    void countdownTimer();
    // More time on the clock (a revived level); reaching zero again fails the level again.
    void add_time(float seconds);

    static void reflect(engine::ClassBuilder<Timer>& c);

  private:
    bool failure_requested_ = false;
};
