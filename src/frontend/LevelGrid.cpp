#include "LevelGrid.h"

#include "MenuHelpers.h"
#include "core/Ranges.h"
#include "core/SavedKeys.h"
#include "platform/log/Log.h"

void LevelGrid::show_grid() {
    temp = saved::get_int(unlock_key());
    Active_level();
}

void LevelGrid::Active_level() {
    temp = ranges::open_up_to(unlock_key(), saved::get_int(unlock_key()));
    logging::debug(class_name(), ": ", unlock_key(), " ", temp);
    // The last level is drawn like the others, so it opens (and is animated as the frontier)
    // once the level before it is won or a video unlocks it.
    for (std::int32_t i = 1; i <= level_count(); ++i) {
        if (i > temp) {
            menu::set_shown(menu::entry(unlocked_level, i), false);
            menu::set_shown(menu::entry(locked_level, i), true);
            continue;
        }
        engine::Object* open = menu::entry(unlocked_level, i);
        menu::set_shown(open, true);
        menu::set_shown(menu::entry(locked_level, i), false);
        // The marker of the next level shows only where that level's locked button shows.
        if (engine::Object* next = menu::entry(locked_level, i + 1))
            menu::set_shown(next->child(2), true);
        if (i == temp && open) {
            if (auto* anim = open->get_component<engine::Animator>()) {
                anim->set_enabled(true);
                anim->set_bool("active", true);
            }
        }
    }
}

void LevelGrid::right_btn_Pressed() {
    engine::Animator* first = menu::animator_of(menu::entry(levelsPanel, 0));
    engine::Animator* second = menu::animator_of(menu::entry(levelsPanel, 1));
    if (first) first->set_bool("panel1reset", false);
    if (second) second->set_bool("panel2reset", false);
    if (first) first->set_bool("panel1", true);
    if (second) second->set_bool("panel2", true);
}

void LevelGrid::left_btn_Pressed() {
    engine::Animator* first = menu::animator_of(menu::entry(levelsPanel, 0));
    engine::Animator* second = menu::animator_of(menu::entry(levelsPanel, 1));
    if (first) first->set_bool("panel1reset", true);
    if (second) second->set_bool("panel2reset", true);
    if (first) first->set_bool("panel1", false);
    if (second) second->set_bool("panel2", false);
}
