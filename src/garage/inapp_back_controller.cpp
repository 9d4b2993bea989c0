/*
 * Leads from a page back into the store and passes on the panel remembered by set_pre, which
 * therefore has to be called before the back button is pressed.
 */
#include "inapp_back_controller.h"

#include "GarageHelpers.h"
#include "StoreHandling.h"

void inapp_back_controller::set_pre(engine::Object* obj) {
    pre_object = obj;
}

void inapp_back_controller::back_btn_pressed() {
    garage::click();
    garage::set_shown(store_panel, true);
    // The store's return panel is replaced even when pre_object is empty, and a store object
    // without a StoreHandling is simply shown.
    if (engine::Object* store = store_panel.get())
        if (auto* handling = store->get_component<StoreHandling>())
            handling->pre_active = pre_object;
    object().set_active(false);
}

void inapp_back_controller::reflect(engine::ClassBuilder<inapp_back_controller>& c) {
    c.field("pre_object", &inapp_back_controller::pre_object)
        .field("store_panel", &inapp_back_controller::store_panel)
        .op("set_pre", &inapp_back_controller::set_pre)
        .op("back_btn_pressed", &inapp_back_controller::back_btn_pressed);
}
