/*
 * Lets the player browse vehicles, buy one and carry the choice into the next menu. `guns`,
 * `players` and `specsPanel` are parallel lists indexed by vehicle number; browsing starts at 1
 * and leaves slot 0 out. `temp` is the browsing position and `current_gun` the vehicle that
 * setValues would save. Activation loads the saved number, the arrows change both members, and
 * Next_btn_pressed or buy_gun writes the result to the save and to GameManger::gun_no.
 */
#include "weaponSelection.h"

#include <optional>

#include "GarageHelpers.h"
#include "core/Coins.h"
#include "core/GameManger.h"
#include "core/SavedKeys.h"
#include "platform/log/Log.h"
#include "show_value.h"

engine::CompRef<weaponSelection> weaponSelection::instance;

using garage::set_shown;

namespace {

// Plays the animator's first state, whatever its name, and does nothing for a missing effect or
// one without states.
void replay(const engine::CompRef<engine::Animator>& effect) {
    engine::Animator* a = effect.get();
    if (a && !a->states.empty()) a->play(a->states.front().name, 0);
}

void hide_all(const std::vector<engine::ObjRef>& list) {
    for (const engine::ObjRef& o : list) set_shown(o, false);
}

// A missing label and a label that is not a plain number both give nullopt, so callers need a
// single test.
std::optional<std::int32_t> label_number(engine::Text* label) {
    return label ? garage::plain_integer(label->text) : std::nullopt;
}

// The first active coin display in the scene, in tree order.
show_value* active_coin_display() {
    show_value* found = nullptr;
    // Returning true lets the visit go on and false ends it, so `found` keeps the first match and
    // is not overwritten by a later display.
    engine::engine().scene().visit([&found](engine::Object& o) {
        if (!o.active_in_hierarchy()) return true;
        if (auto* display = o.get_component<show_value>(); display && display->enabled())
            found = display;
        return found == nullptr;
    });
    return found;
}

}  // namespace

// The vehicles are hidden first because active_gun shows one without hiding the others. A vehicle
// that was browsed but not saved is forgotten here, since active_gun reloads the saved number.
void weaponSelection::on_activate() {
    off_players();
    active_gun();
    instance = this;
}

void weaponSelection::off_players() {
    hide_all(players);
}

void weaponSelection::active_gun() {
    current_gun = saved::get_int(key::gun_no);
    // With four entries the valid numbers are 1 to 3, so a saved 0 or 4 becomes 1. The correction
    // stays in memory until setValues runs. With fewer than two entries there is no vehicle 1 to
    // fall back on, and the number is left alone.
    if (guns.size() >= 2 && (current_gun < 1 || static_cast<size_t>(current_gun) >= guns.size())) {
        logging::warn("weaponSelection: saved vehicle ", current_gun,
                      " is not in the list; showing vehicle 1");
        current_gun = 1;
    }
    set_shown(garage::entry(players, current_gun), true);
    schedule("Particle_Play", 0.4f);
    set_shown(garage::entry(specsPanel, current_gun), true);
    hide_all(guns);
    set_shown(garage::entry(guns, current_gun), true);
    // Browsing continues from the vehicle now shown.
    temp = current_gun;
}

void weaponSelection::next_click() {
    const auto n = static_cast<std::int32_t>(guns.size());
    if (n < 2) return;
    // With four entries the order is 1, 2, 3, 1. A position outside the list also goes to 1.
    temp = temp >= 1 && temp < n - 1 ? temp + 1 : 1;
    show_browsed();
}

void weaponSelection::pre_click() {
    const auto n = static_cast<std::int32_t>(guns.size());
    if (n < 2) return;
    temp = temp - 1;
    // With four entries, stepping back from 1 gives 0, which wraps to 3. The second test brings a
    // position beyond the end back to the last vehicle.
    if (temp <= 0 || temp >= n) temp = n - 1;
    show_browsed();
}

// Expects `temp` to be set already by next_click or pre_click. Everything is hidden before the new
// entries are shown, so the previous vehicle does not stay visible beside them.
void weaponSelection::show_browsed() {
    off_players();
    hide_all(guns);
    hide_all(specsPanel);
    set_shown(garage::entry(guns, temp), true);
    // From here on the browsed vehicle is the one that setValues saves.
    current_gun = temp;
    set_shown(garage::entry(players, temp), true);
    schedule("Particle_Play", 0.1f);
    set_shown(garage::entry(specsPanel, current_gun), true);
    garage::click();
}

void weaponSelection::Next_btn_pressed() {
    off_playerEnvirnmentParent();
    setValues();
    set_shown(garage::published_object_field("mainManu", "mode_Panel"), true);
    object().set_active(false);
    garage::click();
}

void weaponSelection::setValues() {
    saved::set_int(key::gun_no, current_gun);
    // Taken from the save again, so the run's number and the stored one agree.
    GameManger::gun_no = saved::get_int(key::gun_no);
}

void weaponSelection::buy_gun(engine::Object* price) {
    // The price comes from the item's label. Both labels must show plain numbers, but the
    // balance paid from is always the saved coins: the coin label may lag behind a grant made
    // elsewhere, and paying from it would make or lose coins.
    const auto cost = label_number(price ? price->get_component<engine::Text>() : nullptr);
    if (!cost) {
        logging::warn("weaponSelection: the price label is not a plain number");
        return;
    }
    // A coin label that is not set does not stop the purchase; one that is set must hold a plain
    // number.
    if (coins_text && !label_number(coins_text.get())) {
        logging::warn("weaponSelection: the coin label is not a plain number");
        return;
    }
    // Payment comes before the choice is saved, so a refused payment leaves the saved vehicle
    // unchanged.
    if (!coins::spend(*cost)) return;
    setValues();
    // The coin display does not follow the balance by itself and is refreshed here if an active
    // one exists.
    if (show_value* display = active_coin_display()) display->calculate_values();
}

// Also run by name through `schedule`, 0.4 s after activation and 0.1 s after a browsing step, so
// the registered operation name must stay the same.
void weaponSelection::Particle_Play() {
    replay(particle);
    replay(Spark);
}

void weaponSelection::off_playerEnvirnmentParent() {
    set_shown(playerParent, false);
    set_shown(envirnmentParent, false);
}

void weaponSelection::on_playerEnvirnmentParent() {
    set_shown(playerParent, true);
    set_shown(envirnmentParent, true);
}

void weaponSelection::reflect(engine::ClassBuilder<weaponSelection>& c) {
    c.field("guns", &weaponSelection::guns)
        .field("current_gun", &weaponSelection::current_gun)
        .field("temp", &weaponSelection::temp)
        .field("coins_text", &weaponSelection::coins_text)
        .field("players", &weaponSelection::players)
        .field("specsPanel", &weaponSelection::specsPanel)
        .field("playerParent", &weaponSelection::playerParent)
        .field("envirnmentParent", &weaponSelection::envirnmentParent)
        .field("particle", &weaponSelection::particle)
        .field("Spark", &weaponSelection::Spark)
        .global("instance", &weaponSelection::instance)
        .op("next_click", &weaponSelection::next_click)
        .op("pre_click", &weaponSelection::pre_click)
        .op("Next_btn_pressed", &weaponSelection::Next_btn_pressed)
        .op("buy_gun", &weaponSelection::buy_gun)
        .op("setValues", &weaponSelection::setValues)
        .op("Particle_Play", &weaponSelection::Particle_Play)
        .op("off_players", &weaponSelection::off_players)
        .op("active_gun", &weaponSelection::active_gun)
        .op("off_playerEnvirnmentParent", &weaponSelection::off_playerEnvirnmentParent)
        .op("on_playerEnvirnmentParent", &weaponSelection::on_playerEnvirnmentParent);
}
