/*
 * Drives the menu by showing and hiding panels: main panel, weapon panel, mode panel, a level
 * grid, then the loading panel. Activation fills in missing saved keys and loads the audio levels
 * into GameManager1; on_start reads those copies, so activation has to come first. A mode button
 * saves its number, a level button saves the level under its grid's key, and PlayBtn_Pressed reads
 * both back to set up the loader. Delayed steps are scheduled by method name, which ties those
 * strings to the names given in reflect.
 */
#include "mainManu.h"

#include <algorithm>
#include <cstdint>

#include "LinkSettings.h"
#include "Loading.h"
#include "MenuHelpers.h"
#include "ModesSelection.h"
#include "core/Coins.h"
#include "core/GameManager1.h"
#include "core/GameManger.h"
#include "core/Modes.h"
#include "core/SavedKeys.h"
#include "garage/CarSelection.h"
#include "interactiveSound.h"
#include "level_selection.h"
#include "parkinglevelselection.h"
#include "platform/log/Log.h"
#include "platform/services/Services.h"
#include "platform/ui/Ui.h"
#include "snowlevel_selection.h"

// Empty until on_start runs; activation alone does not set it.
engine::CompRef<mainManu> mainManu::instance;

namespace {

using menu::set_shown;

// Dereferences the service pointer without a check, so the ad service has to be in place before
// the menu activates, because on_activate already asks for the banner.
AdService& ads() {
    return *engine::engine().services().ads;
}

void show_interstitial() {
    ads().show_interstitial();
}

// Panels of the economy screens are told where to return through their own operations, found
// by name so that the menu works before those screens exist.
void tell_panel(const engine::ObjRef& panel, const char* class_name, const char* op,
                const engine::ObjRef& target) {
    // An empty panel reference, or a panel without a component of that class, is passed over
    // silently: the return target is then simply not set.
    engine::Object* p = panel.get();
    if (!p) return;
    if (engine::Component* c = p->get_component(class_name))
        engine::invoke_op(*c, op, engine::Value::object(target));
}

// Only sets the animator's flag and hides nothing. Callers schedule a second method that hides the
// panel once the animation has had its time.
void set_back_true(const engine::ObjRef& panel) {
    if (engine::Animator* a = menu::animator_of(panel)) a->set_bool("back", true);
}

// One step of an audio level: the sum in single precision, the comparison with 0.2 in double
// precision, so a level that lands on the single-precision 0.2 stays there.
void step_level(const engine::ObjRef& bar_object, int n, const char* key, const char* copy_key) {
    // The step starts from what the bar shows, not from the saved level. Without a bar there is no
    // starting value, so nothing is saved either.
    engine::Image* bar = bar_object ? bar_object->get_component<engine::Image>() : nullptr;
    if (!bar) {
        logging::warn("mainManu: no audio bar for ", key);
        return;
    }
    float f = bar->fill();
    float x;
    // 1 steps up and any other number steps down. Going down from 0.4 gives 0.2, which is kept;
    // the next step falls below the limit and becomes 0, so no level between 0 and 0.2 is left
    // after a step down.
    if (n == 1) {
        x = f + 0.2f;
    } else {
        x = f - 0.2f;
        if (static_cast<double>(x) <= 0.2) x = 0;
    }
    // Only the saved keys change here. GameManager1's copies of the levels keep their old values
    // until setPlayerprefs loads them again at the next activation.
    saved::set_float(key, x);
    saved::set_float(copy_key, x);
    bar->set_fill(x);
    if (interactiveSound* s = interactiveSound::instance.get()) s->Click();
}

// Shared by the three level grids. The level is saved first because the loop reads it back to
// decide which glow to show. Images are matched by index counted from 0, so number 3 lights
// glowImage[3] and hides the others. With no active grid the level is still saved and the play
// button still appears.
void choose_level(const char* key, int no, LevelGrid* grid, const engine::ObjRef& play_button) {
    saved::set_int(key, no);
    if (grid) {
        for (size_t j = 0; j < grid->glowImage.size(); ++j)
            set_shown(grid->glowImage[j], static_cast<long long>(j) == saved::get_int(key));
    } else {
        logging::warn("mainManu: no level grid is active for ", key);
    }
    set_shown(play_button, true);
}

void open_link(const std::string& url) {
    LinkOpener& links = *engine::engine().services().links;
    // A missing opener is only logged; the call below is made either way.
    if (!links.present()) logging::info("mainManu: no link opener for ", url);
    links.open(url);
}

}  // namespace

void mainManu::on_activate() {
    setPlayerprefs();
    ads().show_top_banner();
    // The name panel shows for as long as its saved flag reads 0.
    set_shown(UserNamePanel, saved::get_int(key::openusername_Panel) == 0);
}

void mainManu::on_start() {
    instance = this;
    // The play buttons stay hidden until choose_level shows the one that belongs to the grid where
    // a level was picked.
    set_shown(playBtn, false);
    set_shown(ParkPlayBtn, false);
    set_shown(snowplayBtn, false);
    // The time scale belongs to the whole engine, so a value set by other code would otherwise
    // carry on into the menu.
    engine::engine().set_time_scale(1);
    openmainmenu();
    set_shown(garage, false);
    sound_btn_pressed(GameManager1::sound_value > 0 ? 0 : 1);
    music_btn_pressed(GameManager1::music_value > 0 ? 0 : 1);
}

// Runs at every activation and may also be called as an operation, so it must never overwrite
// progress: a key that already exists keeps its value. Keys and the GameManager values beside them
// are set together, so that the running game agrees with what was just saved.
void mainManu::setPlayerprefs() {
    // Returns true only when it wrote the value, which lets the lines below reset a running value
    // on the first run and leave it alone afterwards.
    auto first = [](const char* key, std::int32_t value) {
        if (saved::has(key)) return false;
        saved::set_int(key, value);
        return true;
    };
    first(key::coins, 100);
    first(key::mode, 1);
    first(key::race_level, 1);
    first(key::controls, 1);
    first(key::airstrike, 20);
    if (first(key::gun_no, 1)) GameManger::gun_no = 1;
    if (first(key::unlock_level, 1)) GameManager1::level_no = 1;
    if (first(key::snowunlock_level, 1)) GameManager1::level_no = 1;
    if (first(key::Parking_level, 1)) GameManager1::level_no = 1;
    // The level is loaded from the saved key when there is one. Otherwise full volume, 1, goes
    // into both the running copy and the key, so both branches end with the two equal.
    if (saved::has(key::Sound)) {
        GameManager1::sound_value = saved::get_float(key::Sound);
    } else {
        GameManager1::sound_value = 1;
        saved::set_float(key::Sound, 1.0f);
        GameManager1::is_sound_playing = true;
    }
    if (saved::has(key::Music)) {
        GameManager1::music_value = saved::get_float(key::Music);
    } else {
        GameManager1::music_value = 1;
        saved::set_float(key::Music, 1.0f);
    }
}

void mainManu::sound_btn_pressed(int n) {
    step_level(soundfillbar, n, key::Sound, key::savesoundslider);
}

void mainManu::music_btn_pressed(int n) {
    step_level(musicfillbar, n, key::Music, key::savemusicslider);
}

// --- Navigation ---

void mainManu::openmainmenu() {
    set_shown(inapp_panel, false);
    set_shown(main_panel, true);
}

void mainManu::play_btn_pressed() {
    // The shown bus is put back to the chosen one before any panel opens, so a screen that draws
    // the bus as it activates gets the right number. Browsing to a bus without selecting it
    // therefore does not carry over into play.
    CarSelection::return_to_chosen_bus();
    set_shown(players, true);
    // Garage and garage are two separate fields that differ only in case: this handler hides the
    // first and shows the second. Check the capital letter before changing either line.
    set_shown(Garage, false);
    set_shown(main_panel, false);
    set_shown(weapon_panel, true);
    set_shown(garage, true);
    show_interstitial();
    menu::click();
}

void mainManu::back_weapon_selection() {
    set_shown(players, false);
    set_shown(Garage, true);
    set_shown(mainMenu_envirn, true);
    set_shown(weapon_panel, false);
    set_shown(main_panel, true);
    menu::click();
}

void mainManu::weapon_play_btn_pressed() {
    set_shown(players, false);
    set_shown(mode_Panel, true);
    // Sets where the store returns to from this point of the chain. shop_btn_pressed and
    // coins_btn_pressed put their own target in its place when they open the store.
    tell_panel(StorePanel, "StoreHandling", "prev_panel", mode_Panel);
    set_shown(weapon_panel, false);
    menu::click();
    set_shown(Garage, false);
}

void mainManu::mode_back_btn_pressed() {
    set_shown(players, true);
    set_shown(mode_Panel, false);
    set_shown(weapon_panel, true);
    set_shown(Garage, true);
    menu::click();
}

// Ends with the same panels shown and hidden as mode_back_btn_pressed. Both are registered under
// their own names in reflect, so a change to one usually belongs in the other too.
void mainManu::Mode_Back_btn_Pressed() {
    menu::click();
    set_shown(Garage, true);
    set_shown(mode_Panel, false);
    set_shown(weapon_panel, true);
    set_shown(players, true);
}

void mainManu::openLevelSelection() {
    set_shown(mode_Panel, false);
    set_shown(level_panel, true);
}

void mainManu::openSnowLevelSelection() {
    set_shown(mode_Panel, false);
    set_shown(snowlevel_panel, true);
}

void mainManu::openParkingLevelSelection() {
    set_shown(mode_Panel, false);
    set_shown(ParkingLevels, true);
}

// Unlike the three grid openers above, this leaves mode_Panel as it is and shows lMode in addition
// to it.
void mainManu::openRacingScene() {
    set_shown(lMode, true);
}

void mainManu::back_level_selection() {
    set_shown(mode_Panel, true);
    // Clears the highlight only on buttons of modes that have a grid; a mode without one keeps its
    // button as it is. The panel may not exist yet, and then there is nothing to clear.
    if (ModesSelection* panel = ModesSelection::instance.get())
        for (const modes::Mode& mode : modes::kModes)
            if (mode.grid_class) panel->set_selected(mode.mode_button, false);
    // One handler serves the three grids. It does not look up which grid is open but hides them
    // all, which does no harm to those already hidden.
    set_shown(ParkingLevels, false);
    set_shown(level_panel, false);
    set_shown(playBtn, false);
    set_shown(snowlevel_panel, false);
    menu::click();
}

// --- Mode, level, play ---

void mainManu::Mode_Btn_Pressed(int no) {
    menu::click();
    // Stored before the lookup because modes::saved() works from the saved number. A number that
    // matches no mode stays stored, but the handler ends without opening anything.
    saved::set_int(key::mode, no);
    const modes::Mode* mode = modes::saved();
    if (!mode) {
        logging::info("mainManu: mode ", no, " stored; it opens nothing");
        return;
    }
    if (ModesSelection* panel = ModesSelection::instance.get()) panel->modeBtnImages();
    // The mode's row supplies the name of the method to run, and half a second passes before it
    // does. A method named there has to keep its name in step with the row.
    schedule(mode->menu_open, 0.5f);
}

// The three level handlers differ only in the mode row that names the saved key, the grid whose
// glows are updated and the play button that appears. The mode itself is not touched; it was saved
// by Mode_Btn_Pressed.
void mainManu::level_btn_pressed(int no) {
    choose_level(modes::row(modes::kCareer).level_key, no, level_selection::instance.get(),
                 playBtn);
}

void mainManu::snowlevel_btn_pressed(int no) {
    choose_level(modes::row(modes::kSnow).level_key, no, snowlevel_selection::instance.get(),
                 snowplayBtn);
}

void mainManu::parkinglevel_btn_pressed(int no) {
    choose_level(modes::row(modes::kParking).level_key, no, parkinglevelselection::instance.get(),
                 ParkPlayBtn);
}

void mainManu::PlayBtn_Pressed() {
    set_shown(level_panel, false);
    // Stays null when the panel is unset or carries no Loading component. The panel is then still
    // shown, only without a scene or wait time set from here.
    Loading* loader = loading_panel ? loading_panel->get_component<Loading>() : nullptr;
    // The race starts from its mode button and never plays from a grid.
    const modes::Mode* mode = modes::saved();
    // With no known mode, or a mode without a grid, no loading starts; the click and the
    // interstitial below still happen.
    if (mode && mode->grid_class) {
        // Each mode keeps its level under its own key, so the running level number is taken from
        // the key of the saved mode. With the snow mode saved, a level picked earlier in the
        // parking grid has no effect.
        GameManager1::level_no = saved::get_int(mode->level_key);
        // Without it the loader keeps the scene and bar time preset on the panel.
        if (mode->play_sets_scene && loader) {
            // Scene and wait time are filled in before the panel is shown, so that they are
            // already there when the loader becomes active.
            loader->scen_index = modes::scene_index(*mode);
            loader->waitTime = 3;
        }
        set_shown(loading_panel, true);
    }
    menu::click();
    show_interstitial();
}

// --- Settings ---

void mainManu::setting_btn_pressed() {
    // Opening waits 0.2 seconds, while the click below sounds at once.
    schedule("settingOpen", 0.2f);
    menu::click();
}

void mainManu::settingOpen() {
    set_shown(main_panel, true);
    set_shown(setting_panel, true);
}

void mainManu::back_setting_pressed() {
    // With an animator the closing animation gets 1.4 seconds before settingbackstyle swaps the
    // panels. Without one there is nothing to wait for, so the same swap is done at once.
    if (menu::animator_of(setting_panel)) {
        set_back_true(setting_panel);
        schedule("settingbackstyle", 1.4f);
    } else {
        set_shown(setting_panel, false);
        set_shown(main_panel, true);
    }
    menu::click();
}

void mainManu::settingbackstyle() {
    set_shown(setting_panel, false);
    set_shown(main_panel, true);
}

// Closes the settings with the same animation as back_setting_pressed, but start_anim afterwards
// only hides them and does not bring main_panel back.
void mainManu::control_btn() {
    set_shown(main_panel, false);
    set_back_true(setting_panel);
    menu::click();
    schedule("start_anim", 1.4f);
}

void mainManu::start_anim() {
    set_shown(setting_panel, false);
}

// Starts no animation itself; back_animation swaps the settings for the main panel 1.4 seconds
// later.
void mainManu::back_control_btn_pressed() {
    schedule("back_animation", 1.4f);
    menu::click();
}

void mainManu::back_animation() {
    set_shown(setting_panel, false);
    set_shown(main_panel, true);
}

// --- Store ---

void mainManu::shop_btn_pressed() {
    // The store is told to return to main_panel each time, replacing a target left by an earlier
    // opening from another panel.
    set_shown(StorePanel, true);
    tell_panel(StorePanel, "StoreHandling", "prev_panel", main_panel);
    set_shown(main_panel, false);
}

void mainManu::coins_btn_pressed() {
    // The store opens from whichever panel is open and returns there. After the four chain
    // panels come the other grids and the garage, so that the store never opens over one of
    // them (and its back button never brings up a second panel beside it).
    engine::ObjRef garage_panel;
    // The garage is not one of this class's panel fields, so its panel is taken from the live
    // CarSelection. Without one the reference stays empty.
    if (CarSelection* shown_garage = CarSelection::Instance.get())
        garage_panel = &shown_garage->object();
    // The order is a priority, since the first panel found open wins: with main_panel and
    // weapon_panel both open, main_panel is recorded. If none is open, sendingobject keeps the
    // value it had before.
    for (const engine::ObjRef* p : {&main_panel, &weapon_panel, &mode_Panel, &level_panel,
                                    &snowlevel_panel, &ParkingLevels, &garage_panel}) {
        if (menu::is_shown(*p)) {
            sendingobject = *p;
            break;
        }
    }
    set_shown(StorePanel, true);
    tell_panel(StorePanel, "StoreHandling", "prev_panel", sendingobject);
    set_shown(inapp_panel, false);
    set_shown(sendingobject, false);
}

void mainManu::back_store_to_menu() {
    set_shown(main_panel, true);
}

void mainManu::on_inapp_animation() {
    set_shown(inapp_panel, true);
    tell_panel(inapp_panel, "inapp_back_controller", "set_pre", main_panel);
    // The coin packs take the store's place (their back brings the store again), so the two are
    // never up together.
    set_shown(StorePanel, false);
}

// Runs on a fixed half second whether or not the panel has an animator; back_inapp_animation then
// swaps the coin packs for the store.
void mainManu::back_inapp_pressed() {
    set_back_true(inapp_panel);
    schedule("back_inapp_animation", 0.5f);
}

void mainManu::back_inapp_animation() {
    set_shown(inapp_panel, false);
    set_shown(StorePanel, true);
}

// --- Exit, links, free coins ---

void mainManu::exit_btn_pressed() {
    show_interstitial();
    set_shown(main_panel, false);
    set_shown(exit_panel, true);
}

void mainManu::yes_btn_pressed() {
    engine::engine().services().quit->quit();
}

void mainManu::no_btn_pressed() {
    set_shown(exit_panel, false);
    set_shown(main_panel, true);
}

void mainManu::OpenURL(const std::string& url) {
    open_link(url);
}

void mainManu::MoreGames() {
    // The addresses live in LinkSettings. While no instance exists no link is opened, but the
    // button still clicks. RateUs and Privacy work the same way with their own address.
    if (LinkSettings* links = LinkSettings::instance.get()) open_link(links->developer_store_page);
    menu::click();
}

void mainManu::RateUs() {
    if (LinkSettings* links = LinkSettings::instance.get()) open_link(links->game_store_page);
    menu::click();
}

void mainManu::Privacy() {
    if (LinkSettings* links = LinkSettings::instance.get()) open_link(links->privacy_policy);
    menu::click();
}

void mainManu::freecoins() {
    coins::add(500);
}

// Fields and operations are found by these strings, so a renamed member needs its string kept or
// its users changed as well. Some names differ only in case, such as garage and Garage, and must
// not be merged.
void mainManu::reflect(engine::ClassBuilder<mainManu>& c) {
    c.global("instance", &mainManu::instance)
        .field("lMode", &mainManu::lMode)
        .field("UserNamePanel", &mainManu::UserNamePanel)
        .field("mainMenu_envirn", &mainManu::mainMenu_envirn)
        .field("players", &mainManu::players)
        .field("main_panel", &mainManu::main_panel)
        .field("mode_Panel", &mainManu::mode_Panel)
        .field("setting_panel", &mainManu::setting_panel)
        .field("weapon_panel", &mainManu::weapon_panel)
        .field("level_panel", &mainManu::level_panel)
        .field("snowlevel_panel", &mainManu::snowlevel_panel)
        .field("ParkingLevels", &mainManu::ParkingLevels)
        .field("loading_panel", &mainManu::loading_panel)
        .field("exit_panel", &mainManu::exit_panel)
        .field("garage", &mainManu::garage)
        .field("playBtn", &mainManu::playBtn)
        .field("snowplayBtn", &mainManu::snowplayBtn)
        .field("ParkPlayBtn", &mainManu::ParkPlayBtn)
        .field("Garage", &mainManu::Garage)
        .field("inapp_panel", &mainManu::inapp_panel)
        .field("StorePanel", &mainManu::StorePanel)
        .field("soundfillbar", &mainManu::soundfillbar)
        .field("musicfillbar", &mainManu::musicfillbar)
        .field("sendingobject", &mainManu::sendingobject)
        .op("openmainmenu", &mainManu::openmainmenu)
        .op("play_btn_pressed", &mainManu::play_btn_pressed)
        .op("back_weapon_selection", &mainManu::back_weapon_selection)
        .op("weapon_play_btn_pressed", &mainManu::weapon_play_btn_pressed)
        .op("mode_back_btn_pressed", &mainManu::mode_back_btn_pressed)
        .op("Mode_Back_btn_Pressed", &mainManu::Mode_Back_btn_Pressed)
        .op("openLevelSelection", &mainManu::openLevelSelection)
        .op("openRacingScene", &mainManu::openRacingScene)
        .op("openSnowLevelSelection", &mainManu::openSnowLevelSelection)
        .op("openParkingLevelSelection", &mainManu::openParkingLevelSelection)
        .op("back_level_selection", &mainManu::back_level_selection)
        .op("Mode_Btn_Pressed", &mainManu::Mode_Btn_Pressed)
        .op("level_btn_pressed", &mainManu::level_btn_pressed)
        .op("snowlevel_btn_pressed", &mainManu::snowlevel_btn_pressed)
        .op("parkinglevel_btn_pressed", &mainManu::parkinglevel_btn_pressed)
        .op("PlayBtn_Pressed", &mainManu::PlayBtn_Pressed)
        .op("setting_btn_pressed", &mainManu::setting_btn_pressed)
        .op("settingOpen", &mainManu::settingOpen)
        .op("back_setting_pressed", &mainManu::back_setting_pressed)
        .op("settingbackstyle", &mainManu::settingbackstyle)
        .op("control_btn", &mainManu::control_btn)
        .op("start_anim", &mainManu::start_anim)
        .op("back_control_btn_pressed", &mainManu::back_control_btn_pressed)
        .op("back_animation", &mainManu::back_animation)
        .op("shop_btn_pressed", &mainManu::shop_btn_pressed)
        .op("coins_btn_pressed", &mainManu::coins_btn_pressed)
        .op("back_store_to_menu", &mainManu::back_store_to_menu)
        .op("on_inapp_animation", &mainManu::on_inapp_animation)
        .op("back_inapp_pressed", &mainManu::back_inapp_pressed)
        .op("back_inapp_animation", &mainManu::back_inapp_animation)
        .op("exit_btn_pressed", &mainManu::exit_btn_pressed)
        .op("yes_btn_pressed", &mainManu::yes_btn_pressed)
        .op("no_btn_pressed", &mainManu::no_btn_pressed)
        .op("OpenURL", &mainManu::OpenURL)
        .op("MoreGames", &mainManu::MoreGames)
        .op("RateUs", &mainManu::RateUs)
        .op("Privacy", &mainManu::Privacy)
        .op("freecoins", &mainManu::freecoins)
        .op("setPlayerprefs", &mainManu::setPlayerprefs)
        .op("sound_btn_pressed", &mainManu::sound_btn_pressed)
        .op("music_btn_pressed", &mainManu::music_btn_pressed);
}
