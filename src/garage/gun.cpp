/*
 * Shows an item as locked at creation, then switches it to unlocked if its number is the vehicle
 * chosen in this run. `instance` refers to the item activated last.
 */
#include "gun.h"

#include "GarageHelpers.h"
#include "core/GameManger.h"

engine::CompRef<gun> gun::instance;

void gun::on_create() {
    garage::set_shown(locked_panel, true);
    garage::set_shown(unlock_panel, false);
    active_panel();
}

void gun::on_activate() {
    instance = this;
}

void gun::active_panel() {
    // Numbers start at 1. Without the first test, an item left at the default 0 would match a
    // chosen number of 0 and show as unlocked.
    if (GameManger::gun_no >= 1 && GameManger::gun_no == gun_no) {
        garage::set_shown(locked_panel, false);
        garage::set_shown(unlock_panel, true);
    }
}

void gun::reflect(engine::ClassBuilder<gun>& c) {
    c.global("instance", &gun::instance)
        .field("gun_no", &gun::gun_no)
        .field("unlock_panel", &gun::unlock_panel)
        .field("locked_panel", &gun::locked_panel)
        .op("active_panel", &gun::active_panel);
}
