#include "snowingamegui.h"

#include "frontend/snowlevel_selection.h"

engine::CompRef<snowingamegui> snowingamegui::instance;

const InterfaceKind& snowingamegui::kind() const {
    // Next takes the snow level from the unlocked level it read, not from the level played.
    static constexpr InterfaceKind kKind{
        modes::kSnow, {{modes::kSnow}}, {{modes::kCareer, modes::kSnow}}, true, true};
    return kKind;
}

std::int32_t snowingamegui::level_count() const {
    return snowlevel_selection::totel_level;
}

void snowingamegui::home_btn_pressed() {
    off_all_panels();
    click();
    set_shown(loading_panel, true);
}

void snowingamegui::reflect(engine::ClassBuilder<snowingamegui>& c) {
    reflect_driving(c);
    c.op("next_btn_pressed", &snowingamegui::next_btn_pressed)
        .op("rewardcoins", &snowingamegui::rewardcoins);
}
