/*
 * Answers questions about the mode table: which row fits a number, the saved mode or an interface
 * class, which analytics key and value belong to a moment, and which build index a scene has. The
 * finders return pointers into the constant table, so callers own nothing and must test for
 * nullptr. Scene indexes come from the content's manifest first and from the built-in places
 * second. The two check functions compare content with the table and collect the problems as text.
 */
#include "Modes.h"

#include <algorithm>
#include <map>

#include <nlohmann/json.hpp>

#include "SavedKeys.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SceneFile.h"
#include "platform/log/Log.h"

namespace modes {

namespace {

struct StandardScene {
    const char* name;
    int build_index;
};

// The scenes that are no mode's, at their place in the game's scene list.
constexpr StandardScene kOtherScenes[] = {{kStartupScene, 0}, {kMenuScene, 1}};

// The match is exact and case-sensitive: "Parking" gives 5, "parking" gives -1.
int standard_index(std::string_view scene_name) {
    for (const StandardScene& s : kOtherScenes)
        if (scene_name == s.name) return s.build_index;
    for (const Mode& m : kModes)
        if (scene_name == m.scene) return m.build_index;
    return -1;
}

}  // namespace

const Mode* find(int number) {
    for (const Mode& m : kModes)
        if (m.number == number) return &m;
    return nullptr;
}

const Mode* saved() {
    // Reads the store on every call, so a changed mode shows at once; a number outside 1 to 4
    // gives nullptr.
    return find(saved::get_int(key::mode));
}

const Mode* by_interface(std::string_view class_name) {
    for (const Mode& m : kModes)
        if (class_name == m.interface_class) return &m;
    return nullptr;
}

std::string event_key(const Mode& mode, Moment moment) {
    // Career and parking share the prefix "M1", so a win in either gives "M1_LevelWin".
    const char* suffix = moment == Moment::start ? "_LevelStart"
                         : moment == Moment::win ? "_LevelWin"
                                                 : "_LevelFailed";
    return std::string(mode.event_prefix) + suffix;
}

const char* event_value_key(const Mode& mode, Moment moment) {
    // Only parking sets this flag: its failure gives "Parking_level", its start and win give
    // "parking_level".
    if (moment == Moment::failure && mode.failure_reports_unlocked) return mode.unlock_key;
    return mode.level_key;
}

int scene_index(std::string_view scene_name) {
    engine::Content& content = engine::engine().content();
    // Tests whether an index was found, not its value, so build index 0 counts as found.
    if (auto index = content.build_index_of(std::string(scene_name))) return *index;
    int standard = standard_index(scene_name);
    // Hand-made content without a scene list is expected in tests; a manifest that lacks one
    // of the game's scenes is not.
    if (!content.build_scenes().empty())
        logging::warn("the scene list has no scene \"", scene_name, "\"; using build index ",
                      standard);
    // Still -1 when the built-in list does not know the name either.
    return standard;
}

int scene_index(const Mode& mode) {
    return scene_index(mode.scene);
}

int menu_scene() {
    return scene_index(kMenuScene);
}

std::vector<std::string> check_scene_list(const engine::Content& content) {
    std::vector<std::string> problems;
    // Adds at most one problem per scene. With "race" at index 4, it reports that the game expects
    // 3.
    auto check = [&](const char* name, int expected) {
        auto index = content.build_index_of(name);
        if (!index)
            problems.push_back(std::string("the scene list has no scene \"") + name + "\"");
        else if (*index != expected)
            problems.push_back(std::string("scene \"") + name + "\" is at build index " +
                               std::to_string(*index) + ", the game expects " +
                               std::to_string(expected));
    };
    for (const StandardScene& s : kOtherScenes) check(s.name, s.build_index);
    for (const Mode& m : kModes) check(m.scene, m.build_index);
    return problems;
}

std::vector<std::string> check_level_list(const std::string& levels_json) {
    using nlohmann::json;
    std::vector<std::string> problems;
    // The false turns exceptions off: malformed text yields a discarded value, which the next test
    // catches.
    json data = json::parse(levels_json, nullptr, false);
    if (data.is_discarded() || !data.is_object() || !data.contains("levels") ||
        !data["levels"].is_array()) {
        problems.push_back("the level list is not {\"modes\": {...}, \"levels\": [rows]}");
        return problems;
    }
    const Mode* by_name = nullptr;
    auto mode_named = [&](const std::string& name) {
        by_name = nullptr;
        for (const Mode& m : kModes)
            if (name == m.name) by_name = &m;
        return by_name;
    };
    std::map<std::string, std::vector<int>> numbers;
    for (const json& row : data["levels"]) {
        // A row that is no object, or has no text mode, gets an empty name; no mode has that name,
        // so the row is reported instead of throwing.
        std::string mode = row.is_object() && row.contains("mode") && row["mode"].is_string()
                               ? row["mode"].get<std::string>()
                               : std::string();
        if (!mode_named(mode)) {
            problems.push_back("a level row of mode \"" + mode + "\", which the game has not");
            continue;
        }
        // A missing or non-integer level counts as 0, which fits no numbering from 1, so its mode
        // is reported.
        numbers[mode].push_back(row.contains("level") && row["level"].is_number_integer()
                                    ? row["level"].get<int>()
                                    : 0);
    }
    for (auto& [mode, levels] : numbers) {
        // Never null here: only names that mode_named found were put in the map.
        const Mode& m = *mode_named(mode);
        std::sort(levels.begin(), levels.end());
        // The count is compared first, then each sorted number with its place, so row order does
        // not matter. For race, 15 rows holding 1 to 14 and a second 14 fail at i = 14, where 15
        // is expected.
        bool in_order = static_cast<int>(levels.size()) == m.level_count;
        for (size_t i = 0; in_order && i < levels.size(); ++i)
            in_order = levels[i] == static_cast<int>(i) + 1;
        if (!in_order)
            problems.push_back("the " + mode + " levels are not numbered 1 to " +
                               std::to_string(m.level_count));
    }
    if (data.contains("modes") && data["modes"].is_object()) {
        for (const auto& item : data["modes"].items()) {
            // Named copies, not structured bindings: a lambda below uses them (clang 14).
            const std::string mode = item.key();
            const auto& entry = item.value();
            const Mode* m = mode_named(mode);
            if (!m) {
                problems.push_back("the level list describes mode \"" + mode +
                                   "\", which the game has not");
                continue;
            }
            auto check = [&](const char* field, const char* expected) {
                // An absent field is accepted; only a present value that differs is a problem.
                // dump() writes a text value with its quotes, so only the expected one gets them
                // by hand.
                if (entry.contains(field) && entry[field] != expected)
                    problems.push_back("the " + mode + " " + field + " is " + entry[field].dump() +
                                       ", the game's is \"" + expected + "\"");
            };
            check("scene", m->scene);
            check("interface", m->interface_class);
        }
    }
    return problems;
}

}  // namespace modes
