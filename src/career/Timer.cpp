/*
 * Takes each frame's scaled time off `StartTime`, writes the rest to the Text on the same object,
 * and on reaching zero asks the saved mode's interface to fail the level.
 */
#include "Timer.h"

#include <string>

#include "LevelInterface.h"

engine::CompRef<Timer> Timer::instance;

void Timer::on_activate() {
    instance = this;
}

void Timer::on_start() {
    timerText = object().get_component<engine::Text>();
}

void Timer::countdownTimer() {
    StartTime -= engine::engine().delta_time();
    if (StartTime <= 0 && !time_up_reported) {
        // Set before the call, so that if fail_game adds time, the flag it clears stays cleared.
        time_up_reported = true;
        if (LevelInterface* i = mode_interface(saved_mode())) i->fail_game();
    }
    // Truncated toward zero, so the last second before the end reads 0, never -0 or -1.
    if (engine::Text* t = timerText.get()) t->text = std::to_string(static_cast<int>(StartTime));
}

void Timer::add_time(float seconds) {
    StartTime += seconds;
    // From -0.5, adding 30 gives 29.5 and arms the failure again; from -40 it gives -10 and the
    // flag stays set.
    if (StartTime > 0) time_up_reported = false;
}

void Timer::reflect(engine::ClassBuilder<Timer>& c) {
    c.global("instance", &Timer::instance)
        .field("StartTime", &Timer::StartTime)
        .field("timerText", &Timer::timerText)
        .field("time_up_reported", &Timer::time_up_reported)
        .op("countdownTimer", &Timer::countdownTimer)
        .op("add_time", &Timer::add_time);
}
