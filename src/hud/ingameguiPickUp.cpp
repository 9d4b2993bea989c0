#include "ingameguiPickUp.h"

#include "career/GameStarter.h"
#include "frontend/level_selection.h"
#include "platform/store/ProgressStore.h"

engine::CompRef<ingameguiPickUp> ingameguiPickUp::instance;

void ingameguiPickUp::send_start_event() {
    send_career_or_parking_event(Moment::start);
}

void ingameguiPickUp::send_result_event(bool won) {
    send_career_or_parking_event(won ? Moment::win : Moment::failure);
}

std::int32_t ingameguiPickUp::level_count() const {
    return level_selection::totel_level;
}

int ingameguiPickUp::next_scene(int saved_mode) const {
    if (saved_mode == 1) return 2;
    if (saved_mode == 3) return 4;
    return -1;
}

void ingameguiPickUp::write_next_level(std::int32_t) {
    if (GameStarter* starter = GameStarter::instance.get())
        engine::engine().store().set_int("level_no", starter->level_no + 1);
}

void ingameguiPickUp::reflect(engine::ClassBuilder<ingameguiPickUp>& c) {
    reflect_shared(c);
    c.op("home1_btn_pressed", &ingameguiPickUp::home1_btn_pressed)
        .op("next_btn_pressed", &ingameguiPickUp::next_btn_pressed)
        .op("doublerewrd", &ingameguiPickUp::doublerewrd)
        .op("Parkrestart_btn_pressed", &ingameguiPickUp::Parkrestart_btn_pressed);
}
