/*
 * Handles the race's buttons and results by switching panels, setting the time scale and
 * presetting the loader. Win_game and fail_game report the result and show its panel;
 * next_btn_pressed then pays the coins and moves the saved race on, while restart_btn_pressed
 * loads the same race again. Scene changes go through the loading panel, which is shown last,
 * after its loader has been set. Pause and resume are a pair: what one mutes, hides or stops, the
 * other has to bring back.
 */
#include "RaceModeUI.h"

#include <string>

#include "RacingMode.h"
#include "core/Coins.h"
#include "core/GameManager1.h"
#include "core/GameManger.h"
#include "core/Modes.h"
#include "core/Ranges.h"
#include "core/SavedKeys.h"
#include "frontend/Loading.h"
#include "hud/DrivingInterface.h"
#include "platform/log/Log.h"
#include "platform/services/Services.h"
#include "platform/store/ProgressStore.h"
#include "platform/vehicle/Vehicle.h"

engine::CompRef<RaceModeUI> RaceModeUI::instance;

namespace {

const modes::Mode& race_mode() {
    return modes::row(modes::kRace);
}

ProgressStore& store() {
    return engine::engine().store();
}

void show_child(engine::Object& bus, const char* name, bool on) {
    if (engine::Object* child = bus.find_child(name)) child->set_active(on);
}

}  // namespace

void RaceModeUI::on_activate() {
    instance = this;
    mode = store().get_int(key::mode);
}

void RaceModeUI::on_start() {
    // The start event goes out before the panels and the control scheme are set up; it depends
    // only on the saved mode.
    send_event(modes::Moment::start);
    for (auto& o : disable_obj) set_shown(o, false);
    start_scheme();
}

// Gives the level whose reward is paid, or nothing while no race set-up is published. It reads the
// set-up's level_no and not the saved race number, so raising the saved number does not change the
// reward.
std::optional<std::int32_t> RaceModeUI::reward_level() const {
    RacingMode* race = RacingMode::instance.get();
    if (!race) return std::nullopt;
    return race->level_no;
}

void RaceModeUI::send_event(modes::Moment moment) const {
    const modes::Mode& race = race_mode();
    // Events are sent only while the saved mode is the race, so this interface reports nothing
    // under another mode's number.
    if (store().get_int(key::mode) != race.number) return;
    engine::engine().services().analytics->custom_event(
        "GamePlay", {{modes::event_key(race, moment),
                      std::int64_t{store().get_int(modes::event_value_key(race, moment))}}});
}

// --- Pause, resume, home ---------------------------------------------------------------------

void RaceModeUI::reset_cars() {
    click();
}

void RaceModeUI::paused_btn_pressed() {
    GameManager1::is_sound_playing = false;
    click();
    set_shown(ingame_panel, false);
    set_shown(pause_panel, true);
    // Without a bus the pause ends here, still running.
    engine::Object* bus = engine::engine().find_with_tag("Player");
    if (!bus) return;
    show_child(*bus, "All Audio Sources", false);
    // The engine sound is silenced through the controller's volumes and pitches, besides switching
    // off the bus's audio child. resume_btn_pressed writes them back as fixed numbers and does not
    // remember the old ones, so a change to the bus's sound settings must be made there too.
    if (auto* v = bus->get_component<engine::VehicleController>()) {
        v->idle_volume = 0;
        v->max_pitch = 0;
        v->max_volume = 0;
        v->min_pitch = 0;
        v->min_volume = 0;
    }
    // Time is stopped before the interstitial is asked for, so the race does not run on behind it.
    engine::engine().set_time_scale(0);
    engine::engine().services().ads->show_interstitial();
}

void RaceModeUI::resume_btn_pressed() {
    click();
    GameManager1::is_sound_playing = true;
    set_shown(ingame_panel, true);
    engine::Object* bus = engine::engine().find_with_tag("Player");
    if (!bus) return;
    show_child(*bus, "All Audio Sources", true);
    if (auto* v = bus->get_component<engine::VehicleController>()) {
        v->idle_volume = 1;
        v->max_pitch = 1.75f;
        v->max_volume = 1;
        v->min_pitch = 0.75f;
        v->min_volume = 1;
    }
    engine::engine().set_time_scale(1);
    set_shown(pause_panel, false);
}

void RaceModeUI::home_btn_pressed() {
    // All panels go off first and the loading panel comes on last, so that it is the one left
    // showing.
    off_all_panels();
    click();
    // The loader on the panel loads the scene preset on it (the menu).
    set_shown(loading_panel, true);
}

// --- Results ---------------------------------------------------------------------------------

void RaceModeUI::Win_game() {
    send_event(modes::Moment::win);
    set_shown(ingame_panel, false);
    set_shown(level_success, true);
    // Only the amount is displayed here; the coins are added in next_btn_pressed through
    // set_value.
    if (engine::Text* t = coins_txt.get()) t->text = std::to_string(level_reward());
}

void RaceModeUI::fail_game() {
    send_event(modes::Moment::failure);
    GameManager1::is_start_game = false;
    set_shown(ingame_panel, false);
    // The race runs on behind the failure panel.
    engine::engine().set_time_scale(1);
    set_shown(fail_panel, true);
}

void RaceModeUI::set_value() {
    coins::add(level_reward());
}

void RaceModeUI::reward2() {
    // The race's grant pays R once more; it does not double the balance.
    coins::add(level_reward());
}

void RaceModeUI::next_btn_pressed() {
    const modes::Mode& row = race_mode();
    std::int32_t race = ranges::one_more(store().get_int(row.level_key));
    // The raised number is saved even past the last race, and RacingMode::level_index then maps it
    // back into the list.
    store().set_int(row.level_key, race);
    logging::debug("RaceModeUI: next race ", race);
    // The comparison uses the number already raised. With a level_count of 15, finishing race 14
    // gives 15 and loads the race scene again, while finishing race 15 gives 16 and leads to the
    // menu.
    if (race <= row.level_count)
        set_loader(modes::scene_index(row), true, 3);
    else
        set_loader(modes::menu_scene(), false, 3);
    engine::engine().set_time_scale(1);
    // The coins can be added after the saved race is raised, because the reward follows the
    // set-up's level and not that number.
    set_value();
    off_all_panels();
    click();
    set_shown(loading_panel, true);
}

void RaceModeUI::restart_btn_pressed() {
    click();
    // The time scale is set back to 1 before loading, as a restart from the pause panel would
    // otherwise carry the stopped time along. The saved race is left alone, so the same one is
    // played again.
    engine::engine().set_time_scale(1);
    set_loader(modes::scene_index(race_mode()), true, 1);
    set_shown(loading_panel, true);
}

void RaceModeUI::set_lights(bool on) {
    // The first bus in the scene: the player's, placed before the AI bus.
    engine::VehicleController* first = nullptr;
    // The visit goes on while the function returns true, so it ends at the first active object
    // with a vehicle controller. Inactive objects are passed over and leave first null.
    engine::engine().scene().visit([&](engine::Object& o) {
        if (o.active_in_hierarchy()) first = o.get_component<engine::VehicleController>();
        return !first;
    });
    if (!first) return;
    first->set_low_beam(on);
    first->set_high_beam(on);
}

void RaceModeUI::LightOn() {
    set_lights(true);
}

void RaceModeUI::LightOff() {
    set_lights(false);
}

void RaceModeUI::reflect(engine::ClassBuilder<RaceModeUI>& c) {
    reflect_shared(c);
    c.field("NOSAudio", &RaceModeUI::NOSAudio)
        .field("speedParticle", &RaceModeUI::speedParticle)
        .op("reward2", &RaceModeUI::reward2)
        .op("next_btn_pressed", &RaceModeUI::next_btn_pressed)
        .op("LightOn", &RaceModeUI::LightOn)
        .op("LightOff", &RaceModeUI::LightOff);
}
