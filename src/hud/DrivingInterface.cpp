/*
 * Drives the panels, results and saved progress of a level. LevelPanels does the work common to
 * the modes, and DrivingInterface adds pausing, winning, failing and moving on, asking kind(),
 * unlock_key() and level_count() for what differs. The time scale, the static flags of
 * GameManager1 and GameManger and the store carry state between calls. A result is shown once,
 * guarded by `once` and by whether the tagged bus can still be found. next_level relies on
 * set_value having read the unlocked level into level_no first.
 */
#include "DrivingInterface.h"

#include <algorithm>

#include "BusRecovery.h"
#include "career/GameStarter.h"
#include "core/Coins.h"
#include "core/GameManager1.h"
#include "core/GameManger.h"
#include "core/Modes.h"
#include "core/Ranges.h"
#include "core/SavedKeys.h"
#include "frontend/Loading.h"
#include "platform/log/Log.h"
#include "platform/services/Services.h"
#include "platform/store/ProgressStore.h"
#include "platform/vehicle/Vehicle.h"

namespace {

ProgressStore& store() {
    return engine::engine().store();
}

}  // namespace

void DrivingInterface::on_activate() {
    publish();
    // A copy taken at activation; next_level reads the saved mode afresh.
    mode = store().get_int(key::mode);
}

// --- Shared by every mode's interface --------------------------------------------------------

void LevelPanels::on_frame() {
    if (engine::Text* t = coins_txt.get()) t->text = std::to_string(level_reward());
}

std::int32_t LevelPanels::level_reward() const {
    std::optional<std::int32_t> level = reward_level();
    if (!level) return 0;
    // The level number is the index itself: with five entries, level 4 reads the last one and
    // level 5 pays 0.
    if (*level < 0 || static_cast<size_t>(*level) >= LevelReward.size()) {
        // Read every frame: one line is enough.
        if (!reward_missing_logged_)
            logging::warn(class_name(), ": no LevelReward entry for level ", *level);
        // Nothing here clears the flag again, so a different level without an entry is not logged
        // either.
        reward_missing_logged_ = true;
        return 0;
    }
    return LevelReward[static_cast<size_t>(*level)];
}

void LevelPanels::start_scheme() {
    if (engine::Object* sound = engine::engine().find_with_tag("interactiveSound"))
        intrcsound = sound->get_component<interactiveSound>();
    int scheme = store().get_int(key::controls);
    logging::debug(class_name(), ": control scheme ", scheme);
    // Going through the button's handler keeps the mark, the saved number and the active scheme in
    // step. A saved number out of range leaves all three as they were.
    control_btn_pressed(scheme);
}

void LevelPanels::click() {
    if (interactiveSound* sound = intrcsound.get()) sound->Click();
}

void LevelPanels::control_btn_pressed(int no) {
    if (no < 0 || no > 2) return;
    // With fewer marks than schemes, the choice is still saved and set; it just has no mark to
    // show.
    for (size_t i = 0; i < control_active.size(); ++i)
        set_shown(control_active[i], static_cast<int>(i) == no);
    store().set_int(key::controls, no);
    control_change(no);
}

// Sets the scheme alone; the marks and the saved number are handled by control_btn_pressed.
void LevelPanels::control_change(int temp) {
    switch (temp) {
        case 0:
            engine::MobileControlScheme::set_scheme(engine::ControlScheme::touch_buttons);
            break;
        case 1:
            engine::MobileControlScheme::set_scheme(engine::ControlScheme::steering_wheel);
            break;
        case 2:
            engine::MobileControlScheme::set_scheme(engine::ControlScheme::tilt);
            break;
        default:
            break;
    }
}

void LevelPanels::control_btn() {
    set_shown(pause_panel, false);
    click();
}

void LevelPanels::back_control_btn_pressed() {
    set_shown(pause_panel, true);
    click();
}

void LevelPanels::off_all_panels() {
    set_shown(ingame_panel, false);
    set_shown(pause_panel, false);
    set_shown(fail_panel, false);
    set_shown(level_success, false);
    set_shown(loading_panel, false);
}

// Holds the game behind the continue panel. LevelPanels::ads_vatach_revive reverses each of these
// four steps, so a change to one belongs in the other too.
void LevelPanels::resume_me() {
    engine::engine().set_time_scale(0);
    GameManager1::is_start_game = false;
    set_shown(resume_panel, true);
    set_shown(ingame_panel, false);
}

// Expects is_success or is_fail to be set beforehand: the first call removes the bus and uses up
// `once` whichever flag is up. Success is tested first, and only the flag acted on is cleared.
void LevelPanels::Calculate_score() {
    GameManager1::is_sound_playing = false;
    // When no tagged bus is found, the reference already in `player` stays and is the one
    // destroyed below.
    if (engine::Object* bus = engine::engine().find_with_tag("Player")) player = bus;
    if (!once) return;
    if (engine::Object* bus = player.get()) engine::engine().destroy(bus);
    if (GameManger::is_success) {
        set_shown(ingame_panel, false);
        set_shown(level_success, true);
        GameManger::is_success = false;
    } else if (GameManger::is_fail) {
        set_shown(ingame_panel, false);
        set_shown(fail_panel, true);
        GameManger::is_fail = false;
    }
    once = false;
}

void LevelPanels::ads_vatach_revive() {
    engine::engine().set_time_scale(1);
    set_shown(resume_panel, false);
    set_shown(ingame_panel, true);
    GameManager1::is_start_game = true;
}

// Callers fill the loader in before they show its panel, so its values are in place by then.
void LevelPanels::set_loader(int scene, bool gameplay, float wait) {
    engine::Object* panel = loading_panel.get();
    Loading* loader = panel ? panel->get_component<Loading>() : nullptr;
    if (!loader) {
        logging::error(class_name(), ": the loading panel has no Loading");
        return;
    }
    loader->scen_index = scene;
    loader->is_gamePlay = gameplay;
    loader->waitTime = wait;
}

// --- The career, snow and parking levels ------------------------------------------------------

void DrivingInterface::on_start() {
    send_mode_event(modes::Moment::start);
    for (auto& o : disable_obj) set_shown(o, true);
    start_scheme();
}

std::optional<std::int32_t> DrivingInterface::reward_level() const {
    GameStarter* starter = GameStarter::instance.get();
    if (!starter) return std::nullopt;
    return starter->level_no;
}

void DrivingInterface::send_event(const std::string& key, const char* saved_key) {
    engine::engine().services().analytics->custom_event(
        "GamePlay", {{key, std::int64_t{store().get_int(saved_key)}}});
}

void DrivingInterface::send_mode_event(modes::Moment moment) {
    const modes::Mode* m = modes::saved();
    // The classes share this code, so an event goes out only if the saved mode is known and is
    // among those this class reports.
    if (!m || !kind().reports.has(m->number)) return;
    send_event(modes::event_key(*m, moment), modes::event_value_key(*m, moment));
}

int DrivingInterface::next_scene(int saved_mode) const {
    const modes::Mode* m = modes::find(saved_mode);
    if (!m || !kind().next_loads.has(m->number)) return -1;
    return modes::scene_index(*m);
}

void DrivingInterface::reset_cars() {
    click();
    BusRecovery::reset_player_bus();
}

// --- Pause, resume, continue, home -----------------------------------------------------------

void DrivingInterface::show_bus_sounds(bool on) {
    engine::Object* bus = engine::engine().find_with_tag("Player");
    if (!bus) return;
    if (engine::Object* sounds = bus->find_child("All Audio Sources")) sounds->set_active(on);
}

void DrivingInterface::paused_btn_pressed() {
    GameManager1::is_sound_playing = false;
    GameStarter* starter = GameStarter::instance.get();
    // Exactly one of the two banner checks applies; they differ only in whether the banner goes
    // before or after the click.
    if (kind().banner_before_click && starter) set_shown(starter->showLevelno, false);
    click();
    if (!kind().banner_before_click && starter) set_shown(starter->showLevelno, false);
    set_shown(ingame_panel, false);
    set_shown(pause_panel, true);
    // Without a bus the pause ends here, still running.
    if (!engine::engine().find_with_tag("Player")) return;
    show_bus_sounds(false);
    // The clock is stopped before the ad is requested, so the level does not run on under it.
    engine::engine().set_time_scale(0);
    engine::engine().services().ads->show_interstitial();
}

void DrivingInterface::resume_btn_pressed() {
    click();
    GameManager1::is_sound_playing = true;
    if (!engine::engine().find_with_tag("Player")) return;
    show_bus_sounds(true);
    engine::engine().set_time_scale(1);
    set_shown(ingame_panel, true);
    set_shown(pause_panel, false);
}

void DrivingInterface::load_menu_now() {
    engine::engine().load_scene(modes::menu_scene());
}

void DrivingInterface::home_btn_pressed() {
    off_all_panels();
    click();
    // Must follow off_all_panels, which hides the loading panel as well.
    set_shown(loading_panel, true);
    load_menu_now();
}

void DrivingInterface::home1_btn_pressed() {
    load_menu_now();
}

// --- Results ---------------------------------------------------------------------------------

void DrivingInterface::music_off() {
    GameStarter* starter = GameStarter::instance.get();
    if (!starter) return;
    // The bus number is used as the index without a shift, so bus 3 needs a list of at least four
    // entries.
    int bus = GameManger::gun_no;
    if (bus < 0 || static_cast<size_t>(bus) >= starter->PlayerBGMusic.size()) {
        logging::warn(class_name(), ": no background music for bus ", bus);
        return;
    }
    set_shown(starter->PlayerBGMusic[static_cast<size_t>(bus)], false);
}

// The call for the next passengers means nothing once the level is decided; left up, it stood over
// the result panel of a level that ends at a depot.
void DrivingInterface::hide_call_panel() {
    if (GameStarter* starter = GameStarter::instance.get()) set_shown(starter->callPanel, false);
}

// The event, the stopped clock and the silenced music come before the check for the bus, so they
// happen even when a win already stands. Only the fail panel and the hiding of the bus and call
// panel depend on it.
void DrivingInterface::fail_game() {
    send_mode_event(modes::Moment::failure);
    GameManager1::is_start_game = false;
    set_shown(ingame_panel, false);
    engine::engine().set_time_scale(0);
    music_off();
    // A win that came first has hidden the bus already: its panel stands.
    engine::Object* bus = engine::engine().find_with_tag("Player");
    if (!bus) return;
    bus->set_active(false);
    hide_call_panel();
    set_shown(fail_panel, true);
}

void DrivingInterface::Win_game() {
    send_mode_event(modes::Moment::win);
    // Calculate_score uses the same flag, so whichever of the two shows its result first shuts the
    // other out.
    if (!once) return;
    music_off();
    engine::Object* bus = engine::engine().find_with_tag("Player");
    // A failure that came first has hidden the bus, so its panel stays. `once` is left untouched
    // on this path.
    if (!bus) return;
    bus->set_active(false);
    set_shown(ingame_panel, false);
    hide_call_panel();
    set_shown(level_success, true);
    if (engine::Text* t = coins_txt.get()) t->text = std::to_string(level_reward());
    once = false;
}

void DrivingInterface::ads_vatach_revive() {
    // Both bars are full again before the base class lets the clock run.
    if (engine::Image* bar = petrol_bar.get()) bar->set_fill(1);
    if (engine::Image* bar = fill_bar.get()) bar->set_fill(1);
    LevelPanels::ads_vatach_revive();
}

void DrivingInterface::set_value() {
    std::int32_t reward = level_reward();
    coins::add(reward);
    // Read before the early return below, because next_level counts on from level_no even when an
    // old level was replayed.
    level_no = store().get_int(unlock_key());
    logging::debug(class_name(), ": paid ", reward, ", unlocked level ", level_no, ", played ",
                   GameManager1::level_no);
    // With level 5 unlocked, finishing level 3 pays the reward but leaves the unlock key alone
    // here.
    if (GameManager1::level_no < level_no) return;
    // Only the stored number is clamped: with 10 levels, a saved 11 is written back as 10 while
    // level_no keeps 11.
    store().set_int(unlock_key(), std::min(level_no, level_count()));
}

void DrivingInterface::double_reward() {
    // A balance of 100 with a reward of 50 becomes 300. The balance is widened first, so the sum
    // and the doubling are done in 64 bits.
    coins::set(2 * (static_cast<std::int64_t>(coins::balance()) + level_reward()));
}

void DrivingInterface::next_level() {
    int scene = next_scene(store().get_int(key::mode));
    // A scene of -1 leaves the loader's preset values untouched.
    if (scene >= 0) set_loader(scene, true, 1);
    // Has to run before the keys are written below, since it refreshes the level_no they are built
    // from.
    set_value();
    off_all_panels();
    click();
    // Always one more than the unlocked level read before the clamp.
    store().set_int(unlock_key(), ranges::one_more(level_no));
    // The keys belong to the mode of this class, whereas the scene above follows the saved mode.
    const char* level_key = modes::row(kind().mode).level_key;
    // The two sources part on a replay: with level 7 unlocked and level 3 played, the first gives
    // 8 and the second 4. Without a GameStarter the second leaves the key unchanged.
    if (kind().next_from_unlocked)
        store().set_int(level_key, ranges::one_more(level_no));
    else if (GameStarter* starter = GameStarter::instance.get())
        store().set_int(level_key, ranges::one_more(starter->level_no));
    if (GameStarter* starter = GameStarter::instance.get()) starter->initial_level();
    // Shown last because off_all_panels has hidden it above.
    set_shown(loading_panel, true);
}

void DrivingInterface::restart_btn_pressed() {
    click();
    // No level key is written on a restart, so the saved level stays as it was.
    set_loader(sceneNo, true, 1);
    set_shown(loading_panel, true);
}

void DrivingInterface::Parkrestart_btn_pressed() {
    click();
    // The scene comes from the parking row of the mode table, not from sceneNo.
    set_loader(modes::scene_index(modes::row(modes::kParking)), true, 1);
    set_shown(loading_panel, true);
}
