// Saved values out of their range never leave the player without a way on: each case sets one
// key the game reads to a value the game never writes and walks the part of the game that reads
// it, ending on a level with a bus, on the menu, or on a panel with its buttons.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/Game.h"
#include "app/Script.h"
#include "core/Ranges.h"

namespace fs = std::filesystem;

namespace {

struct Case {
    const char* what;
    std::vector<std::string> lines;  // run in order; every one must pass
};

// Plays `lines` on a fresh game with the real content; "" when all passed, else the failure.
std::string play(const std::vector<std::string>& lines) {
    std::string pattern = (fs::temp_directory_path() / "zorvane-ranges-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return "no temporary directory";
    std::string result;
    {
        GameOptions options;
        options.content_dir = default_content_dir();
        options.data_dir = pattern;
        Game game(options);
        std::ostringstream out, err;
        ScriptRunner runner(game, out, err);
        for (const std::string& line : lines) {
            std::string error = runner.execute(line);
            if (!error.empty()) {
                result = line + ": " + error;
                break;
            }
        }
    }
    std::error_code ec;
    fs::remove_all(pattern, ec);
    return result;
}

TEST(SavedRanges, OutOfRangeValuesLeaveAWayOn) {
    const std::string max = "2147483647", min = "-2147483648";
    const std::vector<std::string> bus_placed = {"frames 2", "expect exists tag:Player true"};
    auto level = [&](const char* mode, const char* key, const std::string& value,
                     const char* scene) {
        std::vector<std::string> l = {"pref set mode int " + std::string(mode),
                                      "pref set " + std::string(key) + " int " + value,
                                      std::string("scene ") + scene};
        l.insert(l.end(), bus_placed.begin(), bus_placed.end());
        return l;
    };
    auto past_last = [&](const char* mode, const char* key, const std::string& value,
                         const char* scene) {
        return std::vector<std::string>{"pref set mode int " + std::string(mode),
                                        "pref set " + std::string(key) + " int " + value,
                                        std::string("scene ") + scene, "run 2 until scene menu"};
    };
    auto grid = [&](const char* key, const std::string& value, const char* panel) {
        return std::vector<std::string>{
            "pref set " + std::string(key) + " int " + value,
            "scene menu",
            "frames 1",
            std::string("show /Canvas/") + panel,
            "frames 1",
            std::string("expect shown /Canvas/") + panel + "/page_1/level_1/open true"};
    };
    const Case cases[] = {
        // The level to play: below 1 plays level 1; past the last level goes to the menu.
        {"level_no -5", level("1", "level_no", "-5", "career")},
        {"level_no 0", level("1", "level_no", "0", "career")},
        {"level_no min", level("1", "level_no", min, "career")},
        {"level_no 17", past_last("1", "level_no", "17", "career")},
        {"level_no max", past_last("1", "level_no", max, "career")},
        {"snow_level -5", level("3", "snow_level", "-5", "snow")},
        {"snow_level max", past_last("3", "snow_level", max, "snow")},
        {"parking_level -5", level("4", "parking_level", "-5", "Parking")},
        {"parking_level max", past_last("4", "parking_level", max, "Parking")},
        // The race to play: below 1 is race 1, past the last race goes round the races.
        {"race_level -5",
         {"pref set mode int 2", "pref set race_level int -5", "scene race", "frames 2",
          "expect exists tag:Player true"}},
        {"race_level max",
         {"pref set mode int 2", "pref set race_level int " + max, "scene race", "frames 2",
          "expect exists tag:Player true"}},
        // The highest unlocked level: level 1 always opens.
        {"unlock_level -5", grid("unlock_level", "-5", "level_panel")},
        {"unlock_level min", grid("unlock_level", min, "level_panel")},
        {"snowunlock_level 0", grid("snowunlock_level", "0", "snowlevel_panel")},
        {"Parking_level -5", grid("Parking_level", "-5", "ParkingLevels")},
        // The vehicle list shows a bus and browses without wrapping.
        {"gun_no max",
         {"pref set gun_no int " + max, "pref set openusername_Panel int 1", "scene menu",
          "frames 1", "press /Canvas/main_panel/play", "expect field weaponSelection.current_gun 1",
          "press /Canvas/weapon_panel/next_vehicle", "expect field weaponSelection.current_gun 2"}},
        {"gun_no -5",
         {"pref set gun_no int -5", "pref set openusername_Panel int 1", "scene menu", "frames 1",
          "press /Canvas/main_panel/play", "expect field weaponSelection.current_gun 1"}},
    };
    for (const Case& c : cases) EXPECT_EQ(play(c.lines), "") << c.what;
}

TEST(SavedRanges, RaisingAtTheLimitStays) {
    EXPECT_EQ(ranges::one_more(2147483647), 2147483647);
    EXPECT_EQ(ranges::one_more(-2147483647 - 1), -2147483647);
    EXPECT_EQ(ranges::one_more(15), 16);
    EXPECT_EQ(ranges::level_to_play("level_no", -5), 1);
    EXPECT_EQ(ranges::level_to_play("level_no", 3), 3);
    EXPECT_EQ(ranges::open_up_to("unlock_level", -2147483647 - 1), 1);
}

TEST(SavedRanges, SensitivitiesStayInTheirRange) {
    struct Sensitivity {
        bool saved;
        float value, expected;
    };
    const Sensitivity cases[] = {{false, 0, 1},      {true, 1.25f, 1.25f}, {true, 0, 0.5f},
                                 {true, 40, 2},      {true, -3, 0.5f},     {true, NAN, 1},
                                 {true, INFINITY, 1}};
    for (const Sensitivity& c : cases)
        EXPECT_EQ(ranges::sensitivity("steering_sensitivity", c.saved, c.value), c.expected)
            << c.saved << " " << c.value;
}

}  // namespace
