/*
 * Writes a saved balance into a text label, refreshed on activation and whenever an operation asks
 * for it. The label is not updated by itself when the balance changes elsewhere, so such code has
 * to call calculate_values, as weaponSelection does after a purchase.
 */
#include "show_value.h"

#include <string>

#include "GarageHelpers.h"
#include "core/Coins.h"
#include "core/SavedKeys.h"

engine::CompRef<show_value> show_value::instance;

namespace {

void show_saved(const engine::CompRef<engine::Text>& label, const char* key) {
    garage::set_label(label, std::to_string(saved::get_int(key)));
}

}  // namespace

void show_value::on_activate() {
    // The display activated last becomes `instance`, the one RewardManager uses for reward 0.
    instance = this;
    calculate_values();
}

void show_value::calculate_values() {
    if (em_value == Coins)
        show_saved(text_value, key::coins);
    else if (em_value == Airstrike)
        show_saved(text_value, key::airstrike);
}

void show_value::reward_complete() {
    show_saved(text_value, key::coins);
}

void show_value::Freecoins() {
    coins::add(500);
    // Read back from the save after the add, so the label shows the stored balance and not a sum
    // worked out here.
    show_saved(text_value, key::coins);
}

void show_value::reflect(engine::ClassBuilder<show_value>& c) {
    c.global("instance", &show_value::instance)
        .field("em_value", &show_value::em_value)
        .field("text_value", &show_value::text_value)
        .op("calculate_values", &show_value::calculate_values)
        .op("reward_complete", &show_value::reward_complete)
        .op("Freecoins", &show_value::Freecoins);
}
