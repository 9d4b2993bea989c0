#pragma once
// The game's modes, one row each, and the scenes they are played in. Game code reads a mode's
// keys, scene, interface, events and level count from its row instead of comparing mode
// numbers; a new mode is a new row.
//
// A scene is addressed by its name; its build index is looked up in the content's manifest
// (content/scenes/manifest.json). The build index written in a row is where the game's scene
// list puts that scene: it serves only when the manifest does not list the name (a test's
// hand-made content), and a test checks that the real manifest agrees with it.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "SavedKeys.h"

namespace engine {
class Content;
}

namespace modes {

struct Mode {
    int number;                   // the saved "mode"
    const char* name;             // for logs
    const char* scene;            // the gameplay scene's name in the manifest
    int build_index;              // that scene's place in the game's scene list
    const char* level_key;        // saved key of the level to play
    const char* unlock_key;       // saved key of the highest unlocked level
    const char* interface_class;  // the interface that ends the mode's levels
    const char* grid_class;       // the menu's level grid, or nullptr
    const char* event_prefix;  // analytics: PREFIX_LevelStart, PREFIX_LevelWin, PREFIX_LevelFailed
    bool failure_reports_unlocked;  // the failure event carries the unlocked level, not the played
                                    // one
    int level_count;                // number of levels, from 1
    bool built_by_starter;          // levels built by `GameStarter`, timed by `Timer`
    bool has_stops;                 // passengers board and leave at stops along a route
    float route_win_delay;          // seconds from the route's end to the win (after a 0.5 s step)
    const char* menu_open;          // the menu operation that opens the mode after its button
    bool play_sets_scene;  // the play button points the loader at the scene (else its preset)
    int mode_button;       // the mode's button on the mode panel
};

inline constexpr int kCareer = 1;
inline constexpr int kRace = 2;
inline constexpr int kSnow = 3;
inline constexpr int kParking = 4;

inline constexpr std::array<Mode, 4> kModes{{
    {.number = kCareer,
     .name = "career",
     .scene = "career",
     .build_index = 2,
     .level_key = key::level_no,
     .unlock_key = key::unlock_level,
     .interface_class = "ingameguiPickUp",
     .grid_class = "level_selection",
     .event_prefix = "M1",
     .failure_reports_unlocked = false,
     .level_count = 16,
     .built_by_starter = true,
     .has_stops = true,
     .route_win_delay = 2.0f,
     .menu_open = "openLevelSelection",
     .play_sets_scene = false,
     .mode_button = 1},
    {.number = kRace,
     .name = "race",
     .scene = "race",
     .build_index = 3,
     .level_key = key::race_level,
     .unlock_key = key::race_level,
     .interface_class = "RaceModeUI",
     .grid_class = nullptr,
     .event_prefix = "M2",
     .failure_reports_unlocked = false,
     .level_count = 15,
     .built_by_starter = false,
     .has_stops = false,
     .route_win_delay = 0.0f,
     .menu_open = "openRacingScene",
     .play_sets_scene = false,
     .mode_button = 2},
    {.number = kSnow,
     .name = "snow",
     .scene = "snow",
     .build_index = 4,
     .level_key = key::snow_level,
     .unlock_key = key::snowunlock_level,
     .interface_class = "snowingamegui",
     .grid_class = "snowlevel_selection",
     .event_prefix = "M3",
     .failure_reports_unlocked = false,
     .level_count = 16,
     .built_by_starter = true,
     .has_stops = true,
     .route_win_delay = 3.0f,
     .menu_open = "openSnowLevelSelection",
     .play_sets_scene = true,
     .mode_button = 3},
    {.number = kParking,
     .name = "parking",
     .scene = "Parking",
     .build_index = 5,
     .level_key = key::parking_level,
     .unlock_key = key::Parking_level,
     .interface_class = "ingamegui",
     .grid_class = "parkinglevelselection",
     .event_prefix = "M1",
     .failure_reports_unlocked = true,
     .level_count = 16,
     .built_by_starter = true,
     .has_stops = false,
     .route_win_delay = 3.0f,
     .menu_open = "openParkingLevelSelection",
     .play_sets_scene = true,
     .mode_button = 5},
}};

// The row of a mode number; a number without a row is a build error where it is a constant.
constexpr const Mode& row(int number) {
    for (const Mode& m : kModes)
        if (m.number == number) return m;
    throw "no such mode";
}

// The row of a mode number, or nullptr for a number that is no mode.
const Mode* find(int number);
// The row of the saved "mode", or nullptr.
const Mode* saved();
// The row whose levels end through the interface class `class_name`, or nullptr.
const Mode* by_interface(std::string_view class_name);

enum class Moment { start, win, failure };
// The analytics entry of a moment: "M1_LevelStart", "M3_LevelWin", ...
std::string event_key(const Mode& mode, Moment moment);
// The saved key whose value an event carries.
const char* event_value_key(const Mode& mode, Moment moment);

// Scenes outside the modes.
inline constexpr const char* kStartupScene = "startup";
inline constexpr const char* kMenuScene = "menu";

// The build index of a scene by name, from the manifest; falls back to the game's scene list.
int scene_index(std::string_view scene_name);
int scene_index(const Mode& mode);
int menu_scene();

// Problems of a content's scene list: a scene of the game missing, or at another build index than
// the game's scene list gives it. Empty when the list agrees.
std::vector<std::string> check_scene_list(const engine::Content& content);

// Problems of the designers' level list (the text of content/data/levels.json) against the
// table: rows of a mode that is no row here, a mode whose levels are not numbered 1 to its
// level count, a mode entry naming another scene or interface than its row. A mode without
// rows yet is not checked.
std::vector<std::string> check_level_list(const std::string& levels_json);

}  // namespace modes
