#include "snowingamegui.h"

#include "frontend/snowlevel_selection.h"
#include "platform/store/ProgressStore.h"

engine::CompRef<snowingamegui> snowingamegui::instance;

void snowingamegui::send_start_event() {
    if (engine::engine().store().get_int("mode") == 3) send_event("M3_LevelStart", "snow_level");
}

void snowingamegui::send_result_event(bool won) {
    if (engine::engine().store().get_int("mode") == 3)
        send_event(won ? "M3_LevelWin" : "M3_LevelFailed", "snow_level");
}

std::int32_t snowingamegui::level_count() const {
    return snowlevel_selection::totel_level;
}

int snowingamegui::next_scene(int saved_mode) const {
    if (saved_mode == 1) return 2;
    if (saved_mode == 3) return 4;
    return -1;
}

void snowingamegui::write_next_level(std::int32_t unlock_read) {
    engine::engine().store().set_int("snow_level", unlock_read + 1);
}

void snowingamegui::home_btn_pressed() {
    off_all_panels();
    click();
    set_shown(loading_panel, true);
}

void snowingamegui::reflect(engine::ClassBuilder<snowingamegui>& c) {
    reflect_shared(c);
    c.op("next_btn_pressed", &snowingamegui::next_btn_pressed)
        .op("rewardcoins", &snowingamegui::rewardcoins);
}
