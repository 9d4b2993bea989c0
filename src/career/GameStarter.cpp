/*
 * Sets up a driving level and moves it from its waiting state into play. `on_create` settles the
 * mode and level number, `on_activate` builds the level and bus through `initial_level` and fills
 * the labels and countdown from them, and `on_start` resets the fade and sound state.
 * `callPanelShow` or `start_game` then starts play. `level_no` and `temp_level` link these steps,
 * so the level must be chosen before it is built and built before its counts are read.
 */
#include "GameStarter.h"

#include <string>

#include "LevelHandle.h"
#include "LevelInterface.h"
#include "Timer.h"
#include "core/GameManager1.h"
#include "core/GameManger.h"
#include "core/Modes.h"
#include "core/Ranges.h"
#include "core/SavedKeys.h"
#include "garage/CarSelection.h"
#include "platform/anim/Animator.h"
#include "platform/log/Log.h"

engine::CompRef<GameStarter> GameStarter::instance;

namespace {

// A label that is not there is skipped.
void set_text(const engine::CompRef<engine::Text>& label, std::int32_t value) {
    if (engine::Text* t = label.get()) t->text = std::to_string(value);
}

}  // namespace

void GameStarter::on_create() {
    mode_ = saved_mode();
    // Picks the music in `on_start`; the bus itself is chosen by `CarSelection::currentCar` in
    // `initial_level`.
    player_no = GameManger::gun_no;
    // A mode whose levels this start-up does not build keeps the level the scene gives.
    if (const modes::Mode* mode = modes::find(mode_); mode && mode->built_by_starter)
        level_no = ranges::level_to_play(mode->level_key, saved::get_int(mode->level_key));
    set_shown(GameTime, false);
    set_shown(callPanel, false);
    set_shown(showLevelno, false);
}

void GameStarter::on_activate() {
    set_shown(traffic, true);
    // Silences every track first, so that only the one for `player_no` is on after `on_start`.
    for (auto& music : PlayerBGMusic) set_shown(music, false);
    // Published before the level is built, so code that runs during `instantiate` can already
    // reach this object, though `temp_level` is assigned only afterwards.
    instance = this;
    initial_level();

    // Null when `initial_level` built nothing. Without a `LevelHandle`, the passenger and bag
    // labels keep their text.
    engine::Object* level = temp_level.get();
    LevelHandle* route = level ? level->get_component_in_children<LevelHandle>() : nullptr;
    if (route) {
        set_text(No_of_Passenger_in_Level, route->no_of_passengers);
        set_text(No_of_Bags_in_Level, route->no_of_Bags);
    }
    set_text(GivenTime, static_cast<std::int32_t>(level_time()));
    Timer* timer = Timer::instance.get();
    if (!timer) logging::warn("GameStarter: no countdown published; the level has no time limit");
    if (timer) timer->StartTime = level_time();
    // Overrides the traffic switched on at the top of this method.
    if (in_parking_scene()) {
        set_shown(traffic, false);
        set_shown(callPanel, false);
        if (timer) timer->StartTime = level_time();
    }
}

void GameStarter::on_start() {
    // Stops the animator as well as hiding the image, so the fade waits until `fade` is called.
    enable_fade(false);
    GameManager1::is_sound_playing = false;
    // The sign is tested before the cast, since a negative number would turn into a huge index.
    if (player_no >= 0 && static_cast<size_t>(player_no) < PlayerBGMusic.size())
        set_shown(PlayerBGMusic[static_cast<size_t>(player_no)], true);
    else
        logging::warn("GameStarter: no background music for bus ", player_no);
    if (in_parking_scene()) {
        set_shown(traffic, false);
        set_shown(callPanel, false);
    }
}

void GameStarter::initial_level() {
    engine::Engine& eng = engine::engine();
    // Past the last level the menu scene is loaded and nothing is built here.
    if (level_no > last_level()) {
        eng.load_scene(modes::menu_scene());
        return;
    }
    // Also refuses a slot that exists but holds no template. With ten entries, level 9 is the
    // highest that can be built.
    if (level_no < 0 || static_cast<size_t>(level_no) >= Levels.size() ||
        Levels[static_cast<size_t>(level_no)].empty()) {
        logging::error("GameStarter: no level template for level ", level_no);
        return;
    }
    engine::Object* level = eng.instantiate(Levels[static_cast<size_t>(level_no)]);
    // Stored before the bus checks, so the level stays in place and reachable even when one of
    // them stops the bus from being placed.
    temp_level = level;
    if (!level) return;

    int car = CarSelection::currentCar;
    // One index serves both lists, so it must fit the shorter: with five records and four
    // templates, bus 4 is refused.
    if (car < 0 || static_cast<size_t>(car) >= PlayersCars.size() ||
        static_cast<size_t>(car) >= Players.size()) {
        logging::error("GameStarter: no bus record for bus ", car);
        return;
    }
    if (!PlayersCars[static_cast<size_t>(car)]->Selected) {
        logging::info("GameStarter: bus ", car, " is not selected; no bus is placed");
        return;
    }
    // The start position is looked up in the level just created, which is why the level has to
    // come before the bus.
    LevelHandle* route = level->get_component_in_children<LevelHandle>();
    engine::Object* start = route ? route->start_position.get() : nullptr;
    if (!start) {
        logging::error("GameStarter: level ", level_no, " has no start position");
        return;
    }
    eng.instantiate(Players[static_cast<size_t>(car)], start->position(), start->rotation());
}

// The fade image and its animator sit on one object and are switched together. An image without an
// animator is still shown or hidden.
void GameStarter::enable_fade(bool on) {
    engine::Image* image = fadeScreen.get();
    if (!image) return;
    image->set_enabled(on);
    if (auto* anim = image->object().get_component<engine::Animator>()) anim->set_enabled(on);
}

void GameStarter::fade() {
    enable_fade(true);
}

void GameStarter::completefade() {
    enable_fade(false);
    engine::Image* image = fadeScreen.get();
    if (!image) return;
    // Rewound so that the next fade plays from its start.
    if (auto* anim = image->object().get_component<engine::Animator>()) anim->play("fadeScreen", 0);
}

// Closes the start panel and goes straight into play; the call panel ends up hidden, because
// `start_game` switches it off.
void GameStarter::callPanelShow() {
    set_shown(start_panel, false);
    start_game();
}

void GameStarter::start_game() {
    // Simulation time runs at normal speed from here, whatever scale was set before.
    engine::engine().set_time_scale(1);
    // Brings back the level number and clock that `on_create` hid.
    set_shown(showLevelno, true);
    set_shown(GameTime, true);
    set_shown(callPanel, false);
    set_shown(ingame_panel, true);
    // Reverses the `false` set in `on_start`.
    GameManager1::is_sound_playing = true;
    GameManager1::is_start_game = true;
}

// Supplies both the label and the countdown's `StartTime`. A level without an entry logs an error
// and gets 0.
float GameStarter::level_time() const {
    if (level_no < 0 || static_cast<size_t>(level_no) >= LevelTime.size()) {
        logging::error("GameStarter: no LevelTime entry for level ", level_no);
        return 0;
    }
    return static_cast<float>(LevelTime[static_cast<size_t>(level_no)]);
}

// Goes by the loaded scene's name and not by `mode_`, so the saved mode has no say in it.
bool GameStarter::in_parking_scene() const {
    return engine::engine().scene_name() == modes::row(modes::kParking).scene;
}

// An unknown mode, or one whose levels are not built here, falls back to the career mode's count.
std::int32_t GameStarter::last_level() const {
    const modes::Mode* mode = modes::find(mode_);
    if (mode && mode->built_by_starter) return mode->level_count;
    return modes::row(modes::kCareer).level_count;
}

// `mode_` is not registered; `on_create` reads it from the saved mode.
void GameStarter::reflect(engine::ClassBuilder<GameStarter>& c) {
    c.global("instance", &GameStarter::instance)
        .field("traffic", &GameStarter::traffic)
        .field("showLevelno", &GameStarter::showLevelno)
        .field("fadeScreen", &GameStarter::fadeScreen)
        .field("start_panel", &GameStarter::start_panel)
        .field("No_of_Passenger_in_Level", &GameStarter::No_of_Passenger_in_Level)
        .field("No_of_Bags_in_Level", &GameStarter::No_of_Bags_in_Level)
        .field("GivenTime", &GameStarter::GivenTime)
        .field("callPanel", &GameStarter::callPanel)
        .field("GameTime", &GameStarter::GameTime)
        .field("ingame_panel", &GameStarter::ingame_panel)
        .field("Players", &GameStarter::Players)
        .field("PlayersCars", &GameStarter::PlayersCars)
        .field("PlayerBGMusic", &GameStarter::PlayerBGMusic)
        .field("Levels", &GameStarter::Levels)
        .field("temp_level", &GameStarter::temp_level)
        .field("ControlsCanvas", &GameStarter::ControlsCanvas)
        .field("level_no", &GameStarter::level_no)
        .field("player_no", &GameStarter::player_no)
        .field("LevelTime", &GameStarter::LevelTime)
        .op("initial_level", &GameStarter::initial_level)
        .op("fade", &GameStarter::fade)
        .op("completefade", &GameStarter::completefade)
        .op("callPanelShow", &GameStarter::callPanelShow)
        .op("start_game", &GameStarter::start_game);
}
