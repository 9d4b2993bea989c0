/*
 * Switches the store between its tabs and closes it again. A tab index selects the same position
 * in three parallel lists, so their entries must be kept in the same order. The panel to return to
 * is set beforehand, through prev_panel or by writing pre_active directly, as
 * inapp_back_controller does.
 */
#include "StoreHandling.h"

#include "GarageHelpers.h"
#include "platform/log/Log.h"

namespace {
constexpr int kTabs = 3;
}

void StoreHandling::on_create() {
    on_of_btn_and_panel(0);
}

void StoreHandling::on_of_btn_and_panel(int index) {
    // A bad index returns before anything is hidden, so the current tab stays visible.
    if (index < 0 || index >= kTabs) {
        logging::warn("StoreHandling: there is no tab ", index);
        return;
    }
    // For index 1, highlighted button 1 and page 1 show, as do plain buttons 0 and 2. `entry`
    // covers lists with fewer than three items.
    for (int t = 0; t < kTabs; ++t) garage::set_shown(garage::entry(panel_on_btn, t), t == index);
    for (int t = 0; t < kTabs; ++t) garage::set_shown(garage::entry(panel_of_btn, t), t != index);
    for (int t = 0; t < kTabs; ++t) garage::set_shown(garage::entry(main_panels, t), t == index);
}

void StoreHandling::back_btn_pressed() {
    garage::set_shown(pre_active, true);
    object().set_active(false);
}

void StoreHandling::prev_panel(engine::Object* obj) {
    pre_active = obj;
}

void StoreHandling::reflect(engine::ClassBuilder<StoreHandling>& c) {
    c.field("panel_on_btn", &StoreHandling::panel_on_btn)
        .field("panel_of_btn", &StoreHandling::panel_of_btn)
        .field("main_panels", &StoreHandling::main_panels)
        .field("pre_active", &StoreHandling::pre_active)
        .op("on_of_btn_and_panel", &StoreHandling::on_of_btn_and_panel)
        .op("back_btn_pressed", &StoreHandling::back_btn_pressed)
        .op("prev_panel", &StoreHandling::prev_panel);
}
