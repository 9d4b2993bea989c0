/*
 * Shows one page of levels at a time. Each activation works out the page from the saved unlock
 * level, and the two buttons step from there, wrapping at both ends. All three hide every page
 * first and then let show_page bring up the one `count` names.
 */
#include "level_next_controller.h"

#include "MenuHelpers.h"
#include "core/SavedKeys.h"
#include "platform/log/Log.h"

void level_next_controller::on_activate() {
    active_panel();
}

void level_next_controller::active_panel() {
    count = 1;
    temp = saved::get_int(key::unlock_level);
    // Divided as floats so that a started page counts: with 10 levels a page, level 10 gives 1.0
    // and page 1, level 11 gives 1.1 and page 2.
    value = static_cast<float>(temp) / static_cast<float>(level_in_panel);
    for (auto& page : Panels) menu::set_shown(page, false);
    const auto pages = static_cast<std::int32_t>(Panels.size());
    // At most one i fits, as the ranges do not overlap; a value of 0 fits none and leaves page 1.
    for (std::int32_t i = 0; i <= pages; ++i)
        if (static_cast<float>(i) < value && value <= static_cast<float>(i + 1)) count += i;
    // A frontier beyond the last page shows the last page rather than reading past the list.
    if (count >= pages && pages > 1) {
        logging::warn("level_next_controller: unlock_level ", temp, " lies beyond the last page");
        count = pages - 1;
    }
    show_page(true);
}

void level_next_controller::next_btn() {
    for (auto& page : Panels) menu::set_shown(page, false);
    ++count;
    // Wraps to 1, not 0: with four entries the pages run 1, 2, 3, 1.
    if (count >= static_cast<std::int32_t>(Panels.size())) count = 1;
    show_page(true);
    menu::click();
}

void level_next_controller::pre_btn() {
    for (auto& page : Panels) menu::set_shown(page, false);
    // Going back from page 1 of four entries lands on 3.
    if (count <= 1)
        count = static_cast<std::int32_t>(Panels.size()) - 1;
    else
        --count;
    show_page(false);
    menu::click();
}

void level_next_controller::show_page(bool forward) {
    engine::Object* page = menu::entry(Panels, count);
    if (!page) {
        logging::warn("level_next_controller: no page ", count);
        return;
    }
    page->set_active(true);
    if (engine::Animator* anim = page->get_component<engine::Animator>()) {
        anim->set_bool("prev", !forward);
        anim->set_bool("next", forward);
    }
}

void level_next_controller::reflect(engine::ClassBuilder<level_next_controller>& c) {
    c.field("Panels", &level_next_controller::Panels)
        .field("level_in_panel", &level_next_controller::level_in_panel)
        .field("count", &level_next_controller::count)
        .field("temp", &level_next_controller::temp)
        .field("value", &level_next_controller::value)
        .op("active_panel", &level_next_controller::active_panel)
        .op("next_btn", &level_next_controller::next_btn)
        .op("pre_btn", &level_next_controller::pre_btn);
}
