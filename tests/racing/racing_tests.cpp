// The race classes on a small hand-made race scene: the opponent draw, the AI bus drawn, the
// finish volume's outcomes for every order of arrival, a bus that is not selected, and the race
// a saved number plays. The real scene and its 15 races are played by the race_*.zvs scripts.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/GameManger.h"
#include "garage/CarSelection.h"
#include "platform/anim/Animator.h"
#include "platform/audio/Audio.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/services/Services.h"
#include "platform/store/ProgressStore.h"
#include "platform/ui/Ui.h"
#include "platform/vehicle/Vehicle.h"
#include "racing/AISpeed.h"
#include "racing/FinishTrigger.h"
#include "racing/OpponentSearching.h"
#include "racing/RaceModeUI.h"
#include "racing/RacingMode.h"

// Describes a whole race as JSON, loads it into a fresh engine with a fixed random seed, and
// checks what the race classes do as time is stepped. The scene names the buses, the level and the
// cut scene by template, so they appear only while the race runs, and lookups for them depend on
// how long run has advanced. By 7.3 s the buses exist, and between 10.9 and 11.1 s the AI bus is
// released. Tests then call trigger handlers directly and read the outcome from visible panels,
// tagged objects and recorded analytics. Calling make again within a test starts over with an
// empty store and no events.
void register_core_classes(engine::Registry& registry);
void register_frontend_classes(engine::Registry& registry);
void register_physics_classes(engine::Registry& registry);
void register_path_classes(engine::Registry& registry);
void register_vehicle_classes(engine::Registry& registry);
void register_racing_classes(engine::Registry& registry);

namespace {

using nlohmann::json;

// Components and children default to explicit empty arrays, so an object without them still has
// both keys with the right JSON type.
json obj(const std::string& name, json components = json::array(), json children = json::array(),
         bool active = true) {
    return {{"name", name}, {"components", components}, {"children", children}, {"active", active}};
}

// The class name is written last, so it wins over a "class" key already in the fields.
json comp(const std::string& class_name, json fields = json::object()) {
    fields["class"] = class_name;
    return fields;
}

json tagged(json o, const std::string& tag) {
    o["tag"] = tag;
    return o;
}

// Gravity is off because the scene has no ground to hold a bus up. The AI controller starts
// disabled, which lets a test see the moment the race enables it.
json bus(const std::string& name, const std::string& tag, bool ai) {
    json comps = {comp("Rigidbody", {{"use_gravity", false}}), comp("VehicleController")};
    if (ai) comps.push_back(comp("AiVehicleController", {{"enabled", false}}));
    return tagged(obj(name, comps, {obj("All Audio Sources")}), tag);
}

struct Options {
    int avatars = 3;
    bool bus_selected = true;
};

json race_scene(const Options& o) {
    json rivals = json::array(), rival_refs = json::array(), names = json::array();
    // The object, its path and its name come from the same i, so entry i of AIAvatar always
    // belongs to "Rival i". The opponent test relies on that pairing.
    for (int i = 0; i < o.avatars; ++i) {
        rivals.push_back(obj("rival" + std::to_string(i), {comp("Image"), comp("UiRect")}));
        rival_refs.push_back("/Panel/rival" + std::to_string(i));
        names.push_back("Rival " + std::to_string(i));
    }
    json panel_children = {obj("searching", {comp("AudioSource")}),
                           obj("found", {comp("AudioSource")}, {}, false),
                           obj("versus", {comp("Image")}),
                           obj("spinner", {comp("Animator")}),
                           obj("you0", {comp("Image")}),
                           obj("you1", {comp("Image")}),
                           obj("name", {comp("Text")}),
                           obj("rival_name", {comp("Text")})};
    for (auto& r : rivals) panel_children.push_back(r);
    json search = comp("OpponentSearching", {{"searchingAudio", "/Panel/searching"},
                                             {"selectedAudio", "/Panel/found"},
                                             {"Versus", "/Panel/versus"},
                                             {"contant", "/Panel/spinner"},
                                             {"PlayerAvatar", {"/Panel/you0", "/Panel/you1"}},
                                             {"AIAvatar", rival_refs},
                                             {"AINames", names},
                                             {"PlayerName", "/Panel/name"},
                                             {"AINameDisplay", "/Panel/rival_name"}});
    // The fail, success, pause and loading panels start inactive, so a test that finds one shown
    // knows the race opened it. The 300 in LevelReward is the figure a win puts in the coins text.
    json ui = obj("UI",
                  {comp("RaceModeUI", {{"ingame_panel", "/UI/drive"},
                                       {"pause_panel", "/UI/pause"},
                                       {"fail_panel", "/UI/fail"},
                                       {"level_success", "/UI/success"},
                                       {"loading_panel", "/UI/loading"},
                                       {"LevelReward", {0, 300}},
                                       {"coins_txt", "/UI/success/coins"}})},
                  {obj("drive"), obj("pause", {}, {}, false), obj("fail", {}, {}, false),
                   obj("success", {}, {obj("coins", {comp("Text")})}, false),
                   obj("loading", {comp("Loading", {{"scen_index", 1}})}, {}, false)});
    // AICars, Players, Levels and CutSence hold template names, which make must register under the
    // same names. The four Levels entries share one template, so whichever race is picked, the
    // level is found at /lvl.
    json mode =
        comp("RacingMode",
             {{"OpponentPanel", "/Panel"},
              {"CutSence", "cut"},
              {"GameTime", "/Time"},
              {"ingame_panel", "/Hud"},
              {"AICars", {"ai0", "ai1"}},
              {"Players", {"bus"}},
              // The garage's records are kept per model for the whole run: one model each way.
              {"PlayersCars",
               {{{"model", o.bus_selected ? "bus" : "bus_locked"}, {"Selected", o.bus_selected}}}},
              {"PlayerBGMusic", {"/Music/m0", "/Music/m1"}},
              {"Levels", {"lvl", "lvl", "lvl", "lvl"}},
              {"level_no", 1}});
    return {{"name", "Race"},
            {"objects",
             {ui, obj("Panel", {search}, panel_children, false), obj("Race", {mode}), obj("Time"),
              obj("Hud", {}, {}, false), obj("Music", {}, {obj("m0"), obj("m1")})}}};
}

json level_template() {
    // The lambda is called on the spot, so at is the finished JSON object for AI_Start_Pos at x =
    // 4, not a function.
    json at = [](const std::string& name, float x) {
        json o = obj(name);
        o["position"] = {x, 0, 0};
        return o;
    }("AI_Start_Pos", 4);
    // The course is a straight line of 200 units along z. It sits on the start point because the
    // AI bus takes its path from there.
    at["components"] = {comp("WaypointPath", {{"points", {{0, 0, 0}, {0, 0, 200}}}})};
    json cut = obj("CutsenePoint");
    cut["position"] = {0, 100, 0};
    // These paths are absolute, so they resolve only when the level is placed at the scene root
    // under the name lvl. Finish has no collider here, so driving a bus through it does nothing
    // and tests call on_trigger_enter themselves.
    return obj("lvl",
               {comp("RacingLevelHandling", {{"Player_Pos", "/lvl/Player_Pos"},
                                             {"AI_Start_Pos", "/lvl/AI_Start_Pos"},
                                             {"CutsenePoint", "/lvl/CutsenePoint"}})},
               {obj("Player_Pos"), at, cut,
                obj("Finish",
                    {comp("FinishTrigger",
                          {{"particles", "/lvl/Finish/flags"}, {"cam", "/lvl/Finish/cam"}})},
                    {obj("flags"), obj("cam", {comp("Camera")}, {}, false)})});
}

class RaceScene : public ::testing::Test {
  protected:
    // The registry outlives the suite, so RacingMode serves as the mark that this whole list has
    // been registered before.
    static void SetUpTestSuite() {
        auto& registry = engine::Registry::global();
        if (registry.find("RacingMode")) return;
        engine::register_engine_classes(registry);
        engine::register_ui_classes(registry);
        engine::register_anim_classes(registry);
        engine::register_audio_classes(registry);
        register_physics_classes(registry);
        register_path_classes(registry);
        register_vehicle_classes(registry);
        register_core_classes(registry);
        register_frontend_classes(registry);
        register_racing_classes(registry);
    }

    void make(const Options& o = {}, std::uint64_t seed = 1) {
        engine::Content content;
        content.add_scene("Boot", {{"name", "Boot"}, {"objects", json::array()}}, true);
        content.add_scene("Menu", {{"name", "Menu"}, {"objects", json::array()}}, true);
        content.add_scene("Career", {{"name", "Career"}, {"objects", json::array()}}, true);
        content.add_scene("Race", race_scene(o), true);
        content.add_template("lvl", {{"name", "lvl"}, {"object", level_template()}});
        content.add_template("bus", {{"name", "bus"}, {"object", bus("bus", "Player", false)}});
        content.add_template("ai0", {{"name", "ai0"}, {"object", bus("ai0", "AI", true)}});
        content.add_template("ai1", {{"name", "ai1"}, {"object", bus("ai1", "AI", true)}});
        content.add_template("cut", {{"name", "cut"}, {"object", obj("cut")}});
        // The old engine must go before the store and the analytics it uses are replaced below.
        eng_.reset();
        store_ = ProgressStore::in_memory();
        eng_ = std::make_unique<engine::Engine>(std::move(content), *store_);
        // A new recorder for each engine starts the event counts at zero, so cases that call make
        // in a loop don't add up.
        services_.analytics = std::make_unique<RecordingAnalytics>();
        eng_->set_services(&services_);
        // The seed and the saved mode and race must be set before the scene loads. The AI bus, for
        // one, is drawn during loading, before the first frame.
        eng_->seed(seed);
        eng_->store().set_int("mode", 2);
        eng_->store().set_int("race_level", 2);
        ASSERT_TRUE(eng_->load_scene_now("Race"));
    }

    void run(double seconds) {
        // The small margin stops rounding in the repeated sum from adding a frame: run(0.2) gives
        // exactly four. A length of zero runs none, and a part of a frame counts as a whole one,
        // so 0.12 s runs three.
        for (double t = 0; t < seconds - 1e-9; t += 0.05) eng_->frame(0.05);
    }
    engine::Object* find(const std::string& path) const { return eng_->scene().find(path); }
    // A missing object counts as not shown, so this can't tell a hidden object from a destroyed
    // one.
    bool shown(const std::string& path) const {
        engine::Object* o = find(path);
        return o && o->active_in_hierarchy();
    }
    // Returns null while the level has not been created, so callers check it before use.
    FinishTrigger* finish() const {
        engine::Object* f = find("/lvl/Finish");
        return f ? f->get_component<FinishTrigger>() : nullptr;
    }
    // How many "GamePlay" events carried this key.
    int events(const std::string& key) const {
        int n = 0;
        // The cast relies on make having installed RecordingAnalytics. The entries of every
        // recorded event are searched, and a key found in two events counts twice.
        for (auto& e : static_cast<RecordingAnalytics*>(services_.analytics.get())->events())
            for (auto& [k, v] : e.entries) n += k == key;
        return n;
    }

    Services services_;
    std::unique_ptr<ProgressStore> store_;  // a fresh one for each engine
    std::unique_ptr<engine::Engine> eng_;
};

TEST_F(RaceScene, TheOpponentShownIsOneOfTheListsWithItsOwnName) {
    for (int avatars : {3, 1}) {
        std::vector<int> seen(static_cast<size_t>(avatars), 0);
        // With three avatars and a fair draw, one given avatar is missed in all 40 races with a
        // chance of (2/3)^40, about 1 in 10 million. The seeds are fixed, so the result is the
        // same on each run. The single avatar tests the edge where index can only be 0.
        for (std::uint64_t seed = 1; seed <= 40; ++seed) {
            make({.avatars = avatars}, seed);
            run(4.6);
            auto* search = find("/Panel")->get_component<OpponentSearching>();
            ASSERT_GE(search->index, 0);
            ASSERT_LT(search->index, avatars);
            ++seen[static_cast<size_t>(search->index)];
            for (int i = 0; i < avatars; ++i)
                EXPECT_EQ(shown("/Panel/rival" + std::to_string(i)), i == search->index);
            EXPECT_EQ(find("/Panel/rival_name")->get_component<engine::Text>()->text,
                      "Rival " + std::to_string(search->index));
        }
        for (int count : seen) EXPECT_GT(count, 0) << "with " << avatars << " avatars";
    }
}

TEST_F(RaceScene, BothAiBusesAreDrawnWithEqualChance) {
    int second = 0;
    constexpr int kRaces = 400;
    for (std::uint64_t seed = 1; seed <= kRaces; ++seed) {
        make({}, seed);
        // Adding up BusAl counts the races that drew the second entry of AICars. No frame is
        // needed, as the draw is made during loading.
        second += find("/Race")->get_component<RacingMode>()->BusAl;
    }
    // For 400 fair draws the expected count is 200 with a standard deviation of 10, so the limits
    // of 160 and 240 lie four deviations away.
    EXPECT_GT(second, kRaces * 0.4);
    EXPECT_LT(second, kRaces * 0.6);
}

// Each case: who enters the finish volume and when (seconds after the race start), and the
// result 5 s after the last entry.
TEST_F(RaceScene, TheFinishDecidesByTheOrderOfArrival) {
    struct Entry {
        const char* tag;
        double at;
    };
    struct Case {
        const char* name;
        std::vector<Entry> entries;
        const char* result;  // "won", "lost" or "none"
    };
    const Case cases[] = {
        {"player alone", {{"Player", 0}}, "won"},
        {"player, AI 2 s later", {{"Player", 0}, {"AI", 2}}, "won"},
        {"AI, then player", {{"AI", 0}, {"Player", 6}}, "lost"},
        {"AI alone", {{"AI", 0}}, "none"},
        {"another body", {{"car", 0}}, "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make();
        // At 11.1 s the race has just started, so the entry times count from here.
        run(11.1);
        ASSERT_TRUE(finish());
        // This object is never added to the scene. The trigger receives it directly and needs only
        // its tag to tell it from a bus.
        auto stranger = std::make_unique<engine::Object>("car");
        stranger->set_tag("car");
        double clock = 0;
        for (const Entry& e : c.entries) {
            // Entry times are absolute within a case, so only the difference is run. For the AI at
            // 0 and the player at 6, the second entry comes after six more seconds, and the
            // player's bus must still exist then.
            run(e.at - clock);
            clock = e.at;
            engine::Object* other =
                std::string(e.tag) == "car" ? stranger.get() : eng_->find_with_tag(e.tag);
            ASSERT_TRUE(other) << e.tag;
            finish()->on_trigger_enter(*other);
        }
        run(5);
        // If both panels were open this would read "won". The two event counts below expose that,
        // since the losing event must then be absent.
        std::string result = shown("/UI/success") ? "won" : shown("/UI/fail") ? "lost" : "none";
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(events("M2_LevelWin"), result == "won" ? 1 : 0);
        EXPECT_EQ(events("M2_LevelFailed"), result == "lost" ? 1 : 0);
        EXPECT_EQ(eng_->time_scale(), 1);
        // A decided race must have removed both buses and stopped the track. An undecided one is
        // still running, so nothing is claimed about it.
        if (result != "none") {
            EXPECT_FALSE(eng_->find_with_tag("Player"));
            EXPECT_FALSE(eng_->find_with_tag("AI"));
            EXPECT_FALSE(shown("/Music/m1"));
        }
    }
}

TEST_F(RaceScene, WithoutASelectedBusOnlyTheAiBusRacesAndStartsOnTime) {
    make({.bus_selected = false});
    run(7.3);
    EXPECT_FALSE(eng_->find_with_tag("Player"));
    engine::Object* ai = eng_->find_with_tag("AI");
    ASSERT_TRUE(ai);
    // The bus already exists at 7.3 s but must wait. The checks at 10.9 s and 11.1 s pin its
    // release to that gap, the same start as in a race with a player.
    auto* control = ai->get_component<engine::AiVehicleController>();
    EXPECT_FALSE(control->enabled());
    EXPECT_TRUE(control->path.get()) << "the AI bus takes the course of its start point";
    run(3.6);
    EXPECT_FALSE(control->enabled());
    run(0.2);
    EXPECT_TRUE(control->enabled());
    EXPECT_TRUE(shown("/UI/drive"));
    EXPECT_FALSE(find("/cut"));
}

TEST_F(RaceScene, ASavedRaceBeyondTheListPlaysTheSeriesAgain) {
    make();
    auto* mode = find("/Race")->get_component<RacingMode>();
    // Levels has entries 0 to 3: races 1 to 3.
    const std::pair<int, int> cases[] = {{1, 1}, {3, 3}, {4, 1}, {5, 2}, {7, 1}, {0, 1}, {-2, 1}};
    for (auto [race, level] : cases) EXPECT_EQ(mode->level_index(race), level) << race;
}

TEST_F(RaceScene, EveryWinRepeatsItsEventAndPanelChanges) {
    make();
    run(11.1);
    auto* ui = RaceModeUI::instance.get();
    ASSERT_TRUE(ui);
    // Win_game has no guard against a second call, so each one logs its event. The coins text
    // still reads 300 and not 600, because the reward is shown again, not added.
    ui->Win_game();
    ui->Win_game();
    EXPECT_EQ(events("M2_LevelWin"), 2);
    EXPECT_TRUE(shown("/UI/success"));
    EXPECT_EQ(find("/UI/success/coins")->get_component<engine::Text>()->text, "300");
    EXPECT_EQ(eng_->store().get_int("coins"), 0) << "coins are paid by next";
}

}  // namespace

TEST_F(RaceScene, ASpeedZoneSetsOnlyAnAiBusesTopSpeed) {
    make();
    run(7.3);
    engine::Object* ai = eng_->find_with_tag("AI");
    engine::Object* player = eng_->find_with_tag("Player");
    ASSERT_TRUE(ai && player);
    // The player's bus has no AI controller of its own. Giving it one leaves the tag as the reason
    // its limit stays at 50; without it there would be no speed to compare.
    auto* player_ai = player->add_component<engine::AiVehicleController>();
    player_ai->max_speed = 50;
    auto* zone = find("/Race")->add_component<AISpeed>();
    // The second limit is lower than the first, which shows that the zone overwrites the top speed
    // in both directions and does not keep the higher value.
    for (float limit : {60.0f, 30.0f}) {
        zone->Speed = limit;
        zone->on_trigger_enter(*ai);
        zone->on_trigger_enter(*player);
        EXPECT_EQ(ai->get_component<engine::AiVehicleController>()->max_speed, limit);
        EXPECT_EQ(player_ai->max_speed, 50) << "a body not tagged AI keeps its limit";
    }
}
