/*
 * Chooses the failure text on activation from the countdown at that moment.
 */
#include "FailReason.h"

#include "career/Timer.h"

void FailReason::on_activate() {
    engine::Text* t = label.get();
    if (!t) return;
    Timer* timer = Timer::instance.get();
    // A missing timer counts as time up: 0.5 left gives crash_text, 0 gives time_up_text.
    t->text = timer && timer->StartTime > 0 ? crash_text : time_up_text;
}

void FailReason::reflect(engine::ClassBuilder<FailReason>& c) {
    c.field("label", &FailReason::label)
        .field("time_up_text", &FailReason::time_up_text)
        .field("crash_text", &FailReason::crash_text);
}
