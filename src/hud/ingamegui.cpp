#include "ingamegui.h"

#include "career/GameStarter.h"
#include "frontend/parkinglevelselection.h"
#include "platform/store/ProgressStore.h"

engine::CompRef<ingamegui> ingamegui::instance;

void ingamegui::send_start_event() {
    send_career_or_parking_event(Moment::start);
}

void ingamegui::send_result_event(bool won) {
    send_career_or_parking_event(won ? Moment::win : Moment::failure);
}

std::int32_t ingamegui::level_count() const {
    return parkinglevelselection::totel_level;
}

int ingamegui::next_scene(int saved_mode) const {
    if (saved_mode == 1) return 2;
    if (saved_mode == 3) return 4;
    if (saved_mode == 4) return 5;
    return -1;
}

void ingamegui::write_next_level(std::int32_t) {
    if (GameStarter* starter = GameStarter::instance.get())
        engine::engine().store().set_int("parking_level", starter->level_no + 1);
}

void ingamegui::reflect(engine::ClassBuilder<ingamegui>& c) {
    reflect_shared(c);
    c.op("home1_btn_pressed", &ingamegui::home1_btn_pressed)
        .op("next_park_level", &ingamegui::next_park_level)
        .op("next_btn_pressed", &ingamegui::no_effect)
        .op("doublerwrd", &ingamegui::doublerwrd)
        .op("Parkrestart_btn_pressed", &ingamegui::Parkrestart_btn_pressed);
}
