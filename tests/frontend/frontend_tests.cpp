// The front end's behaviours: on the real start-up and menu scenes where the scene data matters,
// on small scenes built here where one component's rule is clearer alone.
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "app/Game.h"
#include "core/GameManager1.h"
#include "core/GameManger.h"
#include "core/Modes.h"
#include "frontend/LinkSettings.h"
#include "frontend/Loading.h"
#include "frontend/ModesSelection.h"
#include "frontend/level_next_controller.h"
#include "frontend/mainManu.h"
#include "garage/Profile.h"
#include "platform/anim/Animator.h"
#include "platform/audio/Audio.h"
#include "platform/input/Bindings.h"
#include "platform/ui/Ui.h"
#include "platform/ui/UiLayout.h"

using namespace engine;
using nlohmann::json;

namespace {

// Each test works on three linked objects: a store of saved keys, a set of headless services and
// an engine that uses both. SetUp renews the first two but builds no engine, so a test must call
// one of the open functions before any helper that looks up an object.
class Frontend : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { register_all_classes(); }
    void SetUp() override {
        store_ = ProgressStore::in_memory();
        services_ = Services::headless({});
    }

    // Replaces the engine but keeps store_, so a second call in one test acts as a later run of
    // the game over the same saved keys. Services are handed over before the scene loads because
    // loading already runs scene code: the consent tests see panels switched right after this
    // call, with no frame run.
    Engine& open(Content content, int build_index) {
        eng_ = std::make_unique<Engine>(std::move(content), *store_);
        eng_->set_services(&services_);
        EXPECT_TRUE(eng_->load_scene_now(build_index));
        return *eng_;
    }
    Engine& open_game(int build_index) { return open(Content(ZORVANE_CONTENT_DIR), build_index); }
    // A build list of small scenes given here.
    Engine& open_scenes(const std::vector<json>& objects_per_scene) {
        // Scenes are added in list order, so entry i becomes scene "s" + i at build index i, and
        // entry 0 is the one opened. The loader tests rely on this when they aim a panel at index
        // 1.
        Content content;
        for (size_t i = 0; i < objects_per_scene.size(); ++i) {
            std::string name = "s" + std::to_string(i);
            content.add_scene(name, {{"name", name}, {"objects", objects_per_scene[i]}}, true);
        }
        return open(std::move(content), 0);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) eng_->frame(1.0 / 60);
    }
    // Adding 0.5 before the cast rounds to the nearest frame, so a product that lands just under a
    // whole number does not lose one. For example, 1.35 s gives 81 frames and 0.1 s gives 6.
    void run(double seconds) { frames(static_cast<int>(seconds * 60 + 0.5)); }

    Object* at(const std::string& path) {
        // A wrong path records a failure here but the test goes on with a null pointer. shown and
        // pressable check for that; code that chains straight off the result needs the path to
        // exist. Inactive objects are found too, which is what lets tests assert that something is
        // hidden.
        Object* o = eng_->scene().find(path);
        EXPECT_NE(o, nullptr) << path;
        return o;
    }
    bool shown(const std::string& path) {
        Object* o = at(path);
        // Needs every ancestor to be active as well as the object itself, so a child of a closed
        // panel counts as not shown.
        return o && o->active_in_hierarchy();
    }
    bool pressable(const std::string& path) {
        Object* o = at(path);
        return o && o->get_component<Button>()->pressable();
    }
    void press(const std::string& path) {
        // A failed ASSERT returns from this helper only, not from the test that called it.
        // Requiring the object to be in sight first keeps a test from pressing something a player
        // could not reach, and click must also report that it took effect.
        ASSERT_TRUE(shown(path)) << path;
        ASSERT_TRUE(at(path)->get_component<Button>()->click()) << path;
    }
    Image* image(const std::string& path) { return at(path)->get_component<Image>(); }
    int one_shots(const std::string& path) {
        return at(path)->get_component<AudioSource>()->one_shots;
    }
    // Dereferences the instance the menu publishes, so the menu scene, build index 1, has to be
    // open.
    mainManu& menu() { return *mainManu::instance.get(); }

    // Members are destroyed in reverse order of declaration. The engine holds on to both the store
    // and the services, so it has to stay last in this list to go first.
    std::unique_ptr<ProgressStore> store_;
    Services services_;
    std::unique_ptr<Engine> eng_;
};

const std::string kSoundBar = "/Canvas/setting_panel/sound/bar_back/sound_bar";

// --- Saved keys on the menu's activation ---------------------------------------------------

TEST_F(Frontend, FreshInstallGetsEveryFirstRunValueAndTheNamePanel) {
    open_game(1);
    frames(1);
    // These are the keys the menu writes when they are missing, each with its starting value.
    for (auto [key, value] : std::vector<std::pair<const char*, int>>{{"coins", 100},
                                                                      {"mode", 1},
                                                                      {"race_level", 1},
                                                                      {"controls", 1},
                                                                      {"airstrike", 20},
                                                                      {"gun_no", 1},
                                                                      {"unlock_level", 1},
                                                                      {"snowunlock_level", 1},
                                                                      {"Parking_level", 1}})
        EXPECT_EQ(store_->get_int(key), value) << key;
    // The unlock keys are created above, but the keys for a chosen level are not: they stay absent
    // until a level is picked.
    for (const char* key : {"level_no", "snow_level", "parking_level"})
        EXPECT_FALSE(store_->has_key(key)) << key;
    // Goes together with the creation of the unlock keys. In the next test those keys exist
    // beforehand and the same field is 0.
    EXPECT_EQ(GameManager1::level_no, 1);
    // GameManager1 keeps the level as it was on activation, 1, while the saved level is already
    // one step lower after the first frame.
    EXPECT_FLOAT_EQ(GameManager1::sound_value, 1);
    EXPECT_FLOAT_EQ(GameManager1::music_value, 1);
    EXPECT_TRUE(GameManager1::is_sound_playing);
    // The first frame then steps both levels down once from the full design bars.
    EXPECT_FLOAT_EQ(store_->get_float("Sound"), 0.8f);
    EXPECT_FLOAT_EQ(store_->get_float("Music"), 0.8f);
    EXPECT_TRUE(shown("/Canvas/UserNamePanel"));
    EXPECT_EQ(dynamic_cast<HeadlessAds*>(services_.ads.get())->banners, 1);
    EXPECT_TRUE(shown("/Canvas/main_panel"));
    EXPECT_FALSE(shown("/Canvas/level_panel/playBtn"));
}

TEST_F(Frontend, ExistingKeysAreNeverOverwrittenWhateverTheirValue) {
    // The values are chosen to look unset or out of range: 0 coins, a negative control scheme,
    // mode 9, level 40. A menu that tested the value instead of the key's presence would replace 0
    // coins with 100.
    store_->set_int("coins", 0);
    store_->set_int("controls", -3);
    store_->set_int("mode", 9);
    store_->set_int("unlock_level", 40);
    store_->set_int("snowunlock_level", 2);
    store_->set_int("Parking_level", 3);
    store_->set_int("gun_no", 3);
    // With this key at 1 the name panel stays closed, as the last check of the test expects.
    store_->set_int("openusername_Panel", 1);
    store_->set_float("Sound", 0.4f);
    open_game(1);
    frames(1);
    EXPECT_EQ(store_->get_int("coins"), 0);
    EXPECT_EQ(store_->get_int("controls"), -3);
    EXPECT_EQ(store_->get_int("mode"), 9);
    EXPECT_EQ(store_->get_int("unlock_level"), 40);
    EXPECT_EQ(GameManager1::level_no, 0);  // no unlock key was created
    EXPECT_EQ(GameManger::gun_no, 1);      // not read back from the store
    EXPECT_FLOAT_EQ(GameManager1::sound_value, 0.4f);
    // The saved 0.4 is loaded as the level, yet this flag is false, so it does not simply mean a
    // level above zero.
    EXPECT_FALSE(GameManager1::is_sound_playing);
    EXPECT_FALSE(shown("/Canvas/UserNamePanel"));
}

// --- Audio levels --------------------------------------------------------------------------

struct StepCase {
    float start_fill;
    // What is passed to the button handler: 0 steps the level down, 1 steps it up.
    std::vector<int> presses;
    // The stored level expected after each press. It can reach 1.2, one step above what the bar
    // can show.
    std::vector<float> saved;
    float final_fill;
};

TEST_F(Frontend, AudioLevelsStepInFifthsAndNeverRestBetweenZeroAndOneFifth) {
    // A step is 0.2, taken from the bar's fill. From 0.3 one step down would leave 0.1, which lies
    // between 0 and 0.2, so 0 is saved. From 1.0 a step up saves 1.2 while the bar stops at 1, so
    // the next step up starts from 1 again and saves 1.2, not 1.4.
    const std::vector<StepCase> cases = {
        {1.0f, {0, 0, 0, 0, 0}, {0.8f, 0.6f, 0.4f, 0.2f, 0.0f}, 0.0f},
        {0.3f, {0}, {0.0f}, 0.0f},
        {1.0f, {1, 1}, {1.2f, 1.2f}, 1.0f},
        {0.0f, {1, 1, 1, 1, 1, 1}, {0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 1.2f}, 1.0f},
    };
    open_game(1);
    frames(1);
    for (const char* which : {"sound", "music"}) {
        const bool sound = std::string(which) == "sound";
        const std::string bar =
            std::string("/Canvas/setting_panel/") + which + "/bar_back/" + which + "_bar";
        for (const auto& c : cases) {
            // Setting the bar is enough to start a case afresh, since the next level is worked out
            // from the fill and not from the level saved by the case before.
            image(bar)->set_fill(c.start_fill);
            int clicks = one_shots("/InteractiveSound");
            for (size_t i = 0; i < c.presses.size(); ++i) {
                if (sound)
                    menu().sound_btn_pressed(c.presses[i]);
                else
                    menu().music_btn_pressed(c.presses[i]);
                // Repeated steps of 0.2 gather small float errors, hence a tolerance here. The two
                // keys compared just below must be exactly equal, as they hold the same result.
                EXPECT_NEAR(store_->get_float(sound ? "Sound" : "Music"), c.saved[i], 1e-6)
                    << which << " from " << c.start_fill << ", press " << i;
                EXPECT_EQ(store_->get_float(sound ? "savesoundslider" : "savemusicslider"),
                          store_->get_float(sound ? "Sound" : "Music"));
            }
            EXPECT_FLOAT_EQ(image(bar)->fill(), c.final_fill);
            // Each press gives one click sound, including presses that change nothing, such as the
            // second step up from a full bar.
            EXPECT_EQ(one_shots("/InteractiveSound"), clicks + static_cast<int>(c.presses.size()));
        }
    }
}

TEST_F(Frontend, MenuOpenedWithSoundOffRaisesItButKeepsClicksSilentUntilReactivated) {
    store_->set_float("Sound", 0);
    open_game(1);
    frames(1);
    // One step up from the full design bar: 1 + 0.2. The bar starts from its design fill, not from
    // the saved 0.
    EXPECT_FLOAT_EQ(store_->get_float("Sound"), 1.2f);
    // The level taken on activation stays 0 although the saved one has just risen, and this is why
    // the press below makes no sound.
    EXPECT_FLOAT_EQ(GameManager1::sound_value, 0);
    press("/Canvas/main_panel/play");
    EXPECT_EQ(one_shots("/MainCamera"), 0);
    // Switching the manager off and on runs its activation again, which picks up the raised level
    // from the store.
    at("/MenuManager")->set_active(false);
    at("/MenuManager")->set_active(true);
    // The weapon panel opened by the earlier press is still up after the reactivation; press would
    // fail otherwise.
    press("/Canvas/weapon_panel/back");
    EXPECT_EQ(one_shots("/MainCamera"), 1);
    EXPECT_EQ(at("/MainCamera")->get_component<AudioSource>()->last_one_shot, "ui_click");
}

TEST_F(Frontend, FollowersCopyTheLevelEveryFrameAndSoundWinsOverMusic) {
    auto source = [](const char* name, json pause) {
        return json{{"name", name},
                    {"components", json::array({{{"class", "AudioSource"}}, pause})}};
    };
    json pause_music = {{"class", "AudioPause"}, {"is_music", true}};
    json pause_both = {{"class", "AudioPause"}, {"is_music", true}, {"is_sound", true}};
    // The third object has the follower but no AudioSource, so running a frame also shows that a
    // missing source is tolerated.
    open_scenes({json::array({source("music", pause_music),
                              source("both", pause_both),
                              {{"name", "silent"}, {"components", json::array({pause_both})}}})});
    // The levels are set after the scene has opened, so the volumes can only match if the follower
    // reads the store during the frame.
    store_->set_float("Music", 0.3f);
    store_->set_float("Sound", 0.7f);
    frames(1);
    EXPECT_FLOAT_EQ(at("/music")->get_component<AudioSource>()->volume, 0.3f);
    EXPECT_FLOAT_EQ(at("/both")->get_component<AudioSource>()->volume, 0.7f);
    // The stored 1.2 is copied to the source unchanged. Only the effective volume is held to 1, so
    // the volume field still reads 1.2 at the end of this test.
    store_->set_float("Music", 1.2f);
    frames(1);
    EXPECT_FLOAT_EQ(at("/music")->get_component<AudioSource>()->effective_volume(), 1.0f);
    // A level set on the source itself goes back to the saved one on the next frame.
    at("/music")->get_component<AudioSource>()->set_volume(0.5f);
    frames(1);
    EXPECT_FLOAT_EQ(at("/music")->get_component<AudioSource>()->volume, 1.2f);
}

// --- Mode panel ----------------------------------------------------------------------------

struct UnlockCase {
    const char* name;
    std::vector<std::pair<const char*, int>> keys;
    // Button 1 has no entry because it is pressable in every case. Entries 0, 1 and 2 of both
    // arrays stand for buttons 0, 2 and 3, and the loop below keeps its own counter for that.
    bool pressable[3];   // buttons 0, 2, 3
    bool lock_shown[3];  // lock marks 0, 1, 2
};

TEST_F(Frontend, ModeButtonsUnlockFromProgressAndRewardFlags) {
    // Career level 5 opens button 2, career level 10 also opens button 3, and parking level 5, but
    // not 4, opens button 0. In the race case button 3 can be pressed while its lock mark still
    // shows, so button and mark follow separate rules and must be checked separately.
    const std::vector<UnlockCase> cases = {
        {"fresh install", {}, {false, false, false}, {true, true, true}},
        {"career 5", {{"unlock_level", 5}}, {false, true, false}, {true, false, true}},
        {"career 10", {{"unlock_level", 10}}, {false, true, true}, {true, false, false}},
        {"race 16, career 3",
         {{"race_level", 16}, {"unlock_level", 3}},
         {false, false, true},
         {true, true, true}},
        {"parking 5", {{"Parking_level", 5}}, {true, false, false}, {false, true, true}},
        {"parking 4", {{"Parking_level", 4}}, {false, false, false}, {true, true, true}},
        {"reward flags",
         {{"unlock_mode", 1}, {"unlock_mode1", 1}, {"unlock_mode2", 1}},
         {true, true, true},
         {false, false, false}},
    };
    const std::string modes = "/Canvas/mode_Panel/modes/";
    for (const auto& c : cases) {
        // A new store for each case keeps progress from an earlier row out of the next. Keys a row
        // does not name get their first-run values when the menu opens.
        store_ = ProgressStore::in_memory();
        for (auto [key, value] : c.keys) store_->set_int(key, value);
        open_game(1);
        frames(1);
        menu().weapon_play_btn_pressed();
        frames(1);
        int i = 0;
        for (int button : {0, 2, 3}) {
            EXPECT_EQ(pressable(modes + "mode_" + std::to_string(button) + "/unselected"),
                      c.pressable[i])
                << c.name << ", button " << button;
            EXPECT_EQ(shown(modes + "mode_" + std::to_string(button) + "/lock"), c.lock_shown[i])
                << c.name << ", lock " << i;
            ++i;
        }
        EXPECT_TRUE(pressable(modes + "mode_1/unselected")) << c.name;
        // No button is highlighted when the panel opens, even though a first run saves mode 1. The
        // highlight test below calls modeBtnImages itself to get one.
        for (int button = 0; button < 6; ++button)
            EXPECT_FALSE(shown(modes + "mode_" + std::to_string(button) + "/selected")) << c.name;
    }
}

TEST_F(Frontend, RewardedModeUnlockHoldsAtOnceAndInLaterRuns) {
    const std::string snow = "/Canvas/mode_Panel/modes/mode_3/";
    // Both passes share one store, so the second open_game stands for a later run that knows only
    // the saved flag.
    for (int run_number = 0; run_number < 2; ++run_number) {
        open_game(1);
        frames(1);
        menu().weapon_play_btn_pressed();
        frames(1);
        if (run_number == 0) {
            EXPECT_FALSE(pressable(snow + "unselected"));
            // Called directly in place of earning the reward. No frame is run before the checks
            // that follow, so the button and its lock have to change within this call.
            ModesSelection::instance->modeunlock3();
            EXPECT_EQ(store_->get_int("unlock_mode2"), 1);
        }
        EXPECT_TRUE(pressable(snow + "unselected")) << "run " << run_number;
        EXPECT_FALSE(shown(snow + "lock")) << "run " << run_number;
    }
}

TEST_F(Frontend, HighlightFollowsTheSavedModeAndLeavesOtherNumbersAlone) {
    // Which of buttons 1..5 show their selected image; the unselected image shows the reverse
    // except for button 5, whose unselected image is left as it was.
    const std::vector<std::pair<int, std::vector<bool>>> cases = {
        {1, {true, false, false, false, false}},  {2, {false, true, false, false, false}},
        {3, {false, false, true, false, false}},  {4, {false, false, false, false, true}},
        {9, {false, false, false, false, false}},
    };
    const std::string modes = "/Canvas/mode_Panel/modes/";
    for (const auto& [mode, selected] : cases) {
        // The scene is opened anew for each mode because a number the panel does not know leaves
        // the images alone. Mode 9 would otherwise still show the highlight left by mode 4.
        open_game(1);
        frames(1);
        menu().weapon_play_btn_pressed();
        frames(1);
        // Set only once the panel is up, so nothing done while opening it can change the number
        // before modeBtnImages reads it.
        store_->set_int("mode", mode);
        ModesSelection::instance->modeBtnImages();
        for (int b = 1; b <= 5; ++b) {
            std::string cell = modes + "mode_" + std::to_string(b);
            EXPECT_EQ(shown(cell + "/selected"), selected[b - 1]) << "mode " << mode << " b " << b;
            // Saved mode 4 lights button 5, not button 4. Button 5 keeps its unselected image even
            // then, so both of its images show together.
            bool unselected_expected = b == 5 ? true : !selected[b - 1];
            if (mode == 9) unselected_expected = true;
            EXPECT_EQ(shown(cell + "/unselected"), unselected_expected)
                << "mode " << mode << " b " << b;
        }
    }
}

TEST_F(Frontend, LockedModePopUpsHideAfterTwoRealSecondsEvenWhilePaused) {
    open_game(1);
    frames(1);
    menu().weapon_play_btn_pressed();
    frames(1);
    press("/Canvas/mode_Panel/modes/mode_3/lock");
    EXPECT_TRUE(shown("/Canvas/mode_Panel/alerts/alert_2"));
    // Game time now stands still while frames go on, so a timer on scaled time would never end.
    // The pop-up is still up after 1.9 s and gone by 2.1 s.
    eng_->set_time_scale(0);
    run(1.9);
    EXPECT_TRUE(shown("/Canvas/mode_Panel/alerts/alert_2"));
    run(0.2);
    EXPECT_FALSE(shown("/Canvas/mode_Panel/alerts/alert_2"));
    // Left before its 2 s are up, the panel comes back without the pop-up.
    eng_->set_time_scale(1);
    press("/Canvas/mode_Panel/modes/mode_2/lock");
    run(0.5);
    // Leaves the panel after 0.5 s, and the 3 s that follow carry the pop-up's time past its end
    // while the panel is closed.
    menu().mode_back_btn_pressed();
    run(3);
    menu().weapon_play_btn_pressed();
    frames(1);
    // Reads the object's own flag and not shown, so a hidden parent cannot make a pop-up that was
    // left on look closed.
    EXPECT_FALSE(at("/Canvas/mode_Panel/alerts/alert_3")->active_self());
}

// While a locked mode's pop-up shows, every button of the mode panel stays in sight and free to
// press, and the pop-up stays inside the window, at each window size the game is laid out for.
TEST_F(Frontend, LockedModePopUpsCoverNoButtonOfTheModePanel) {
    open_game(1);
    frames(1);
    menu().weapon_play_btn_pressed();
    frames(1);
    // Covers 16:9 at two scales, the narrower 4:3 and the wider 20:9.
    const std::pair<int, int> sizes[] = {{1280, 720}, {1920, 1080}, {1024, 768}, {1280, 576}};
    for (int k = 0; k < 4; ++k) {
        const std::string alert = "/Canvas/mode_Panel/alerts/alert_" + std::to_string(k);
        at(alert)->set_active(true);
        for (auto [w, h] : sizes) {
            // The layout is computed for a given size without a window or a frame, so one open
            // scene can be measured at all four sizes.
            auto items = ui::layout_ui(eng_->scene(), w, h);
            const ui::UiItem* popup = nullptr;
            for (auto& it : items)
                if (it.object->path() == alert) popup = &it;
            ASSERT_NE(popup, nullptr) << alert;
            const ui::Rect& p = popup->rect;
            std::string where = alert + " at " + std::to_string(w) + "x" + std::to_string(h);
            EXPECT_TRUE(p.x >= 0 && p.y >= 0 && p.x + p.w <= w && p.y + p.h <= h) << where;
            // Counted so the overlap check cannot pass by finding no buttons at all.
            int buttons = 0;
            for (auto& it : items) {
                // Leaves out items without a button, items outside the mode panel and the pop-up's
                // own children. rfind with position 0 tests for a prefix, and the slash added to
                // the alert's path limits the match to what lies beneath it.
                if (!it.object->get_component<Button>() ||
                    it.object->path().rfind("/Canvas/mode_Panel/", 0) != 0 ||
                    it.object->path().rfind(alert + "/", 0) == 0)
                    continue;
                ++buttons;
                const ui::Rect& b = it.rect;
                // Two rectangles are apart when one ends at or before the start of the other on
                // either axis. A pop-up spanning x 100 to 300 and a button starting at x 300 only
                // touch, which is allowed.
                bool apart =
                    b.x + b.w <= p.x || p.x + p.w <= b.x || b.y + b.h <= p.y || p.y + p.h <= b.y;
                EXPECT_TRUE(apart) << it.object->path() << " is under " << where;
            }
            EXPECT_GE(buttons, 7) << where;  // six modes (or their locks) and back
        }
        // Closed again so the next pop-up is measured with no other one open.
        at(alert)->set_active(false);
    }
}

// --- Level grids ---------------------------------------------------------------------------

struct Grid {
    const char* panel;
    const char* unlock_key;
    // The number given to Mode_Btn_Pressed to open this grid.
    int mode;
};

TEST_F(Frontend, GridsOpenLevelsUpToTheKeyAnimateTheFrontierAndMarkTheNextLevel) {
    const Grid grids[] = {{"/Canvas/level_panel", "unlock_level", 1},
                          {"/Canvas/snowlevel_panel", "snowunlock_level", 3},
                          {"/Canvas/ParkingLevels", "Parking_level", 4}};
    for (const Grid& g : grids) {
        // The first level, one inside page 1, one short of the end, the exact end, and one far
        // past it, where all 16 levels are open and none is the frontier.
        for (int key : {1, 5, 15, 16, 40}) {
            store_ = ProgressStore::in_memory();
            store_->set_int(g.unlock_key, key);
            open_game(1);
            frames(1);
            // Calls the menu directly because the snow and parking buttons may still be locked
            // with so little progress saved.
            menu().Mode_Btn_Pressed(g.mode);
            run(0.6);
            ASSERT_TRUE(shown(g.panel)) << g.panel;
            // Eight levels to a page: level 8 is on page_1 and level 9 on page_2.
            auto cell = [&](int level) {
                return std::string(g.panel) + "/page_" + (level <= 8 ? "1" : "2") + "/level_" +
                       std::to_string(level);
            };
            // With key 5, levels 1 to 5 show as open, 6 to 16 as locked, only level 5 animates and
            // the marker sits on level 6. As shown needs active ancestors, the checks also require
            // both pages to be up together.
            for (int level = 1; level <= 16; ++level) {
                bool open = level <= key;
                EXPECT_EQ(shown(cell(level) + "/open"), open)
                    << g.panel << " " << key << " " << level;
                EXPECT_EQ(shown(cell(level) + "/locked"), !open) << g.panel << " " << level;
                auto* anim = at(cell(level) + "/open")->get_component<Animator>();
                EXPECT_EQ(anim->enabled() && anim->get_bool("active"), level == key)
                    << g.panel << " " << key << " " << level;
            }
            // The marker shows on the first locked level only, so none once level 16 is open.
            for (int level = 2; level <= 16; ++level)
                EXPECT_EQ(shown(cell(level) + "/locked/marker"), level == key + 1)
                    << g.panel << " key " << key << " marker " << level;
        }
    }
}

TEST_F(Frontend, RaisedUnlockKeyRedrawsTheOpenGrid) {
    open_game(1);
    frames(1);
    menu().Mode_Btn_Pressed(1);
    run(0.6);
    store_->set_int("unlock_level", 8);
    // Active_level is the operation that redraws the grid from the key, and it is called by name
    // as scene data would. The checks follow without a frame, so the redraw is complete when it
    // returns.
    invoke_op(*at("/Canvas/level_panel/grid")->get_component("level_selection"), "Active_level");
    const std::string grid = "/Canvas/level_panel/page_1/";
    EXPECT_TRUE(shown(grid + "level_8/open"));
    EXPECT_TRUE(at(grid + "level_8/open")->get_component<Animator>()->get_bool("active"));
    EXPECT_FALSE(shown(grid + "level_8/locked"));
}

TEST_F(Frontend, LevelButtonGlowsOnlyItsLevelAndLockedButtonNamesTheLevelToUnlock) {
    open_game(1);
    frames(1);
    menu().Mode_Btn_Pressed(3);  // snow is not pressable on the panel yet, but the menu takes it
    run(0.6);
    // Raised after the grid is open, hence the explicit redraw. Without it level 5 would still be
    // locked and the press below would fail.
    store_->set_int("snowunlock_level", 6);
    invoke_op(*at("/Canvas/snowlevel_panel/grid")->get_component("snowlevel_selection"),
              "Active_level");
    press("/Canvas/snowlevel_panel/page_1/level_5/open");
    EXPECT_EQ(store_->get_int("snow_level"), 5);
    for (int level = 1; level <= 16; ++level)
        EXPECT_EQ(shown("/Canvas/snowlevel_panel/page_" + std::string(level <= 8 ? "1" : "2") +
                        "/level_" + std::to_string(level) + "/glow"),
                  level == 5);
    EXPECT_TRUE(shown("/Canvas/snowlevel_panel/snowplayBtn"));
    press("/Canvas/snowlevel_panel/page_2/level_12/locked");
    // RewardManager is reached through the class registry, by name, so no header for it is needed.
    // Its field is read through the registered type and compared as text.
    const ClassInfo* rewards = Registry::global().find("RewardManager");
    ASSERT_NE(rewards->published_instance(), nullptr);
    EXPECT_EQ(rewards->fields.find("levlnum")->type->to_text(
                  rewards->fields.find("levlnum")->access(rewards->published_instance())),
              "12");
}

// --- Level pages ---------------------------------------------------------------------------

class FrontendPages : public Frontend {
  protected:
    // Entry 0 and four pages of four levels, each with its direction animation.
    level_next_controller& make(int unlock_level) {
        // Saved before the scene opens, because the pager picks its page from this key as it
        // starts.
        store_->set_int("unlock_level", unlock_level);
        json pages = json::array();
        json refs = json::array();
        // Page 0 exists only to fill the first entry of the list; the pager is expected to show
        // pages 1 to 4.
        for (int i = 0; i < 5; ++i) {
            std::string name = "page" + std::to_string(i);
            pages.push_back(
                {{"name", name},
                 {"components",
                  json::array(
                      {{{"class", "Animator"},
                        {"parameters", json::array({{{"name", "prev"}}, {{"name", "next"}}})}}})}});
            refs.push_back("/" + name);
        }
        pages.push_back({{"name", "pager"},
                         {"components", json::array({{{"class", "level_next_controller"},
                                                      {"Panels", refs},
                                                      {"level_in_panel", 4}}})}});
        open_scenes({pages});
        return *at("/pager")->get_component<level_next_controller>();
    }
    int shown_page() {
        // Stays -1 when no page is shown, and a second visible page is reported as a failure, so a
        // plain comparison with the result also proves that just one page is up.
        int found = -1;
        for (int i = 0; i < 5; ++i)
            if (shown("/page" + std::to_string(i))) {
                EXPECT_EQ(found, -1) << "two pages shown";
                found = i;
            }
        return found;
    }
};

// Far beyond the pages the page count rule gives page 1; just past the last page it would read
// past the list, and the last page is shown instead.
TEST_F(FrontendPages, OpensThePageOfTheFrontierLevel) {
    // Each pair is a key and its page. With four levels a page, 4 is still on page 1, 5 starts
    // page 2 and 16 ends page 4. Zero and negative keys give page 1.
    for (auto [unlock, page] : std::vector<std::pair<int, int>>{
             {5, 2}, {4, 1}, {0, 1}, {1, 1}, {16, 4}, {-3, 1}, {40, 1}, {17, 4}, {21, 4}}) {
        make(unlock);
        EXPECT_EQ(shown_page(), page) << "unlock_level " << unlock;
    }
}

TEST_F(FrontendPages, NextAndPreviousWrapAndNeverShowPageZero) {
    level_next_controller& pager = make(13);
    EXPECT_EQ(shown_page(), 4);
    pager.next_btn();
    EXPECT_EQ(shown_page(), 1);
    auto* anim = at("/page1")->get_component<Animator>();
    // The page that comes in gets the flag of the direction taken, and the opposite flag must be
    // off.
    EXPECT_TRUE(anim->get_bool("next"));
    EXPECT_FALSE(anim->get_bool("prev"));
    pager.pre_btn();
    EXPECT_EQ(shown_page(), 4);
    EXPECT_TRUE(at("/page4")->get_component<Animator>()->get_bool("prev"));
    // Three steps back from page 4 go through 3 and 2 to 1. One more has to wrap to 4 and not fall
    // to entry 0.
    pager.pre_btn();
    pager.pre_btn();
    pager.pre_btn();
    EXPECT_EQ(shown_page(), 1);
    pager.pre_btn();
    EXPECT_EQ(shown_page(), 4);
}

// --- Scene loader --------------------------------------------------------------------------

class FrontendLoader : public Frontend {
  protected:
    // Scene 0 holds a loading panel aimed at scene 1.
    Loading& make(double load_seconds, float wait, bool at_once) {
        // The panel starts inactive, so no load begins until a test shows it. The bar starts half
        // full on purpose: a loader that failed to empty it would be noticed.
        json panel = {
            {"name", "panel"},
            {"active", false},
            {"components", json::array({{{"class", "Loading"},
                                         {"scen_index", 1},
                                         {"waitTime", wait},
                                         {"is_gamePlay", at_once},
                                         {"fill_bar", "bar:Image"}}})},
            {"children", json::array({{{"name", "bar"},
                                       {"components", json::array({{{"class", "Image"},
                                                                    {"filled", true},
                                                                    {"fill_amount", 0.5}}})}}})}};
        open_scenes({json::array({panel}), json::array({{{"name", "arrived"}}})});
        // Set after scene 0 has opened, so it applies to the load the panel starts.
        eng_->set_simulated_load_time(load_seconds);
        return *at("/panel")->get_component<Loading>();
    }
    // Seconds from showing the panel until the new scene is active.
    double switch_time(double limit = 10) {
        at("/panel")->set_active(true);
        // Counting from 1 includes the frame in which the switch happens. If the limit passes
        // first the result is -1, which fails every comparison made with it.
        for (int i = 1; i <= limit * 60; ++i) {
            eng_->frame(1.0 / 60);
            if (eng_->scene_build_index() == 1) return i / 60.0;
        }
        return -1;
    }
};

TEST_F(FrontendLoader, SceneChangesWhenBothTheBarIsFullAndTheLoadIsDone) {
    // The later of the two conditions decides: a 1 s load waits for the 3 s bar, while a 5 s load
    // keeps the full bar waiting until 5 s.
    for (auto [load, expected] : std::vector<std::pair<double, double>>{{1, 3}, {5, 5}}) {
        make(load, 3, false);
        double t = switch_time();
        EXPECT_NEAR(t, expected, 0.1) << "load of " << load << " s";
    }
}

TEST_F(FrontendLoader, BarFillsLinearlyFromEmpty) {
    // The 10 s load keeps scene 0, and with it the bar pointer held below, alive for the whole
    // test. Half of the 3 s bar time gives 0.5, and after 3.5 s in all the bar is full and stays
    // at 1.
    make(10, 3, false);
    at("/panel")->set_active(true);
    Image* bar = at("/panel/bar")->get_component<Image>();
    run(1.5);
    EXPECT_NEAR(bar->fill(), 0.5, 0.02);
    run(2);
    EXPECT_FLOAT_EQ(bar->fill(), 1);
}

TEST_F(FrontendLoader, AtOnceLeavesTheBarEmptyAndSwitchesWhenLoaded) {
    make(1, 3, true);
    at("/panel")->set_active(true);
    frames(1);
    EXPECT_FLOAT_EQ(at("/panel/bar")->get_component<Image>()->fill(), 0);
    // Built again so the time is counted from the moment the panel is shown. The switch comes at 1
    // s, so the 3 s bar time plays no part in this mode.
    make(1, 3, true);
    EXPECT_NEAR(switch_time(), 1, 0.1);
}

TEST_F(FrontendLoader, LoadsFromAPausedGameAndWithAZeroBarTime) {
    make(0, 3, false);
    // The bar has to fill in real time, or a paused game could never leave its scene. The new
    // scene must then start with time running, as the scale of 1 checked below shows.
    eng_->set_time_scale(0);
    EXPECT_NEAR(switch_time(), 3, 0.1);
    EXPECT_FLOAT_EQ(eng_->time_scale(), 1);
    // With no bar time there is nothing to divide the elapsed time by, and the switch must still
    // come. switch_time gives -1 if it has not happened within a second.
    make(0, 0, false);
    EXPECT_GT(switch_time(1), 0);
}

// --- Consent gate --------------------------------------------------------------------------

TEST_F(Frontend, ConsentAnswersAreRememberedAndOthersAskAgain) {
    struct Case {
        int answer;
        bool asked_again;
    };
    for (Case c : {Case{1, false}, Case{0, false}, Case{5, true}}) {
        store_ = ProgressStore::in_memory();
        open_game(0);
        EXPECT_TRUE(shown("/Canvas/gdpr_panel"));
        EXPECT_FALSE(shown("/Canvas/loading_panel"));
        // Already 1 before any answer, and still 1 after each of them, so this key does not tell
        // what was answered.
        EXPECT_EQ(store_->get_int("GDPR_CONSENT"), 1);
        invoke_op(*at("/Preloader")->get_component("preloading"), "gdpr_btn_yes_no",
                  Value::integer(c.answer));
        EXPECT_EQ(store_->get_int("GDPR_CONSENT"), 1) << c.answer;
        EXPECT_TRUE(at("/Canvas/gdpr_panel")->get_component<Animator>()->get_bool("back"));
        // The panel's closing animation gets its time first: the loading panel is still hidden
        // after 1.35 s and up by 1.45 s.
        run(1.35);
        EXPECT_FALSE(shown("/Canvas/loading_panel"));
        run(0.1);
        EXPECT_TRUE(shown("/Canvas/loading_panel"));
        EXPECT_FALSE(shown("/Canvas/gdpr_panel"));
        run(3.1);
        EXPECT_EQ(eng_->scene_build_index(), 1) << c.answer;
        // The same store is opened again as a second run. Answers 1 and 0 keep the panel away,
        // while 5 moves the game on this time but is not remembered.
        open_game(0);
        EXPECT_EQ(shown("/Canvas/gdpr_panel"), c.asked_again) << c.answer;
    }
}

TEST_F(Frontend, AConsentDefaultOtherThanOneSkipsThePanelWithoutAnAnswer) {
    store_->set_int("GDPR_CONSENT", 0);
    open_game(0);
    EXPECT_FALSE(shown("/Canvas/gdpr_panel"));
    EXPECT_TRUE(shown("/Canvas/loading_panel"));
    // Skipping the panel must not leave a record that looks like an answer.
    EXPECT_FALSE(store_->has_key("Privacy"));
}

// --- Links ---------------------------------------------------------------------------------

TEST_F(Frontend, LinkButtonsOpenTheAddressesOfTheLinkSettings) {
    open_game(1);
    frames(1);
    press("/Canvas/main_panel/more_games");
    press("/Canvas/main_panel/rate_us");
    press("/Canvas/main_panel/privacy");
    // Goes to the opener as plain text, with no check that it is an address.
    menu().OpenURL("not checked or altered");
    auto* settings = at("/GameLinks")->get_component<LinkSettings>();
    // The recorder keeps the order of opening, so this also ties each button to its own setting:
    // more games to the developer page, rate us to the game page.
    EXPECT_EQ(dynamic_cast<RecordingLinks*>(services_.links.get())->opened,
              (std::vector<std::string>{settings->developer_store_page, settings->game_store_page,
                                        settings->privacy_policy, "not checked or altered"}));
    // Two empty strings would match in the comparison above, so a missing policy address is caught
    // here.
    EXPECT_FALSE(settings->privacy_policy.empty());
}

// --- Result holder -------------------------------------------------------------------------

TEST_F(Frontend, WinStopsTimeAndAsksTheParkingInterfaceForTheResult) {
    open_scenes({json::array(
        {{{"name", "gui"},
          {"tag", "ingamegui"},
          {"components", json::array({{{"class", "ingamegui"}}})}},
         {{"name", "manager"}, {"components", json::array({{{"class", "GameManger"}}})}}})});
    frames(1);
    at("/manager")->get_component<GameManger>()->win();
    EXPECT_FLOAT_EQ(eng_->time_scale(), 0);
    EXPECT_EQ(GameManger::gui_script.get(), at("/gui")->get_component("ingamegui"));
    // The parking interface showed the result, which clears the pending success.
    EXPECT_FALSE(GameManger::is_success);
    // A scene without that interface keeps the last one found; once it is gone, nothing runs.
    open_scenes({json::array(
        {{{"name", "manager"}, {"components", json::array({{{"class", "GameManger"}}})}}})});
    frames(1);
    at("/manager")->get_component<GameManger>()->win();
    // gui_script is static and outlives the engine whose interface it pointed to. It reads null
    // once that object is gone, so win has to cope with having no interface.
    EXPECT_EQ(GameManger::gui_script.get(), nullptr);
}

// --- Scene list ----------------------------------------------------------------------------

TEST_F(Frontend, ScenesAreFoundByNameInTheSceneListWhichMustAgreeWithTheModes) {
    open_game(1);
    EXPECT_EQ(modes::check_scene_list(eng_->content()), std::vector<std::string>{});
    EXPECT_EQ(modes::scene_index(modes::row(modes::kParking)), 5);

    // A list that moves the parking scene: lookups follow it, the check names both problems.
    Content moved;
    // Only the menu and the parking scene trade places, 1 for 5; career, race and snow keep their
    // positions, so exactly two problems are expected.
    for (const char* name : {"startup", "Parking", "career", "race", "snow", "menu"})
        moved.add_scene(name, {{"name", name}, {"objects", json::array()}}, true);
    // The lookups below take no content argument yet answer for the list opened last, so this has
    // to come first.
    open(std::move(moved), 0);
    EXPECT_EQ(modes::scene_index(modes::row(modes::kParking)), 1);
    EXPECT_EQ(modes::menu_scene(), 5);
    EXPECT_EQ(
        modes::check_scene_list(eng_->content()),
        (std::vector<std::string>{"scene \"menu\" is at build index 5, the game expects 1",
                                  "scene \"Parking\" is at build index 1, the game expects 5"}));
}

// Works on text alone, with no engine or fixture: first the shipped list, which must have no
// faults, then one broken on purpose.
TEST(LevelList, RowsOfEachModeRunFromOneToItsLevelCountAndNameItsSceneAndInterface) {
    std::ifstream in(std::string(ZORVANE_CONTENT_DIR) + "/data/levels.json");
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(modes::check_level_list(text), std::vector<std::string>{});

    json rows = json::array();
    // Career stops at 15, one short of 16. Snow has a repeated 2 and ends there, and the last row
    // names a mode the game does not know.
    for (int level = 1; level <= 15; ++level)
        rows.push_back({{"mode", "career"}, {"level", level}});
    for (int level : {1, 2, 2}) rows.push_back({{"mode", "snow"}, {"level", level}});
    rows.push_back({{"mode", "free ride"}, {"level", 1}});
    json broken = {{"modes", {{"career", {{"scene", "career"}, {"interface", "ingamegui"}}}}},
                   {"levels", rows}};
    // Messages come in a fixed order. Snow is both too short and doubled yet gives one message,
    // while career gets two, one for its numbering and one for its interface.
    EXPECT_EQ(modes::check_level_list(broken.dump()),
              (std::vector<std::string>{
                  "a level row of mode \"free ride\", which the game has not",
                  "the career levels are not numbered 1 to 16",
                  "the snow levels are not numbered 1 to 16",
                  "the career interface is \"ingamegui\", the game's is \"ingameguiPickUp\""}));
    EXPECT_EQ(
        modes::check_level_list("[]"),
        std::vector<std::string>{"the level list is not {\"modes\": {...}, \"levels\": [rows]}"});
}

}  // namespace

namespace {

// --- Without an ad layer ---------------------------------------------------------------------

TEST_F(Frontend, WithoutAnAdLayerPlayLevelPlayAndExitGoWhereTheyGoWithOne) {
    // Both passes use the same store, so the second starts with the keys saved by the first. The
    // services are built anew, which sets the ad count back to zero.
    for (bool with_ads : {true, false}) {
        SCOPED_TRACE(with_ads);
        services_ = Services::headless({});
        if (!with_ads) services_.ads = nullptr;  // the no-op stand-in
        open_game(1);
        frames(1);
        press("/Canvas/main_panel/play");
        EXPECT_TRUE(shown("/Canvas/weapon_panel"));
        EXPECT_FALSE(shown("/Canvas/main_panel"));
        press("/Canvas/weapon_panel/next");
        press("/Canvas/mode_Panel/modes/mode_1/unselected");
        run(0.6);
        press("/Canvas/level_panel/page_1/level_1/open");
        press("/Canvas/level_panel/playBtn");
        EXPECT_TRUE(shown("/Canvas/loading_panel"));

        // Opened again to reach exit from a fresh main panel.
        open_game(1);
        frames(1);
        press("/Canvas/main_panel/exit");
        EXPECT_TRUE(shown("/Canvas/exit_panel"));
        auto* ads = dynamic_cast<HeadlessAds*>(services_.ads.get());
        // The count lives in services_, which the second open_game keeps, so 3 covers both halves
        // of the pass. Without an ad layer the cast gives null and the expected count is 0.
        EXPECT_EQ(ads ? ads->interstitials : 0, with_ads ? 3 : 0);
    }
}

// The controls page is made from the binding table the keys and gamepad are read by: a row per
// control with its keys, its gamepad input and, per touch scheme, its on-screen control.
TEST_F(Frontend, ControlsPageListsTheBindingTable) {
    // Scheme 1 in use means its tab is the one open when the page appears. The loop below relies
    // on this: it starts with scheme 1 and presses a tab only for the other two.
    store_->set_int("controls", 1);  // the steering wheel in use
    open_game(1);
    frames(1);
    press("/Canvas/main_panel/settings");
    run(0.3);
    press("/Canvas/setting_panel/controls");
    run(1.5);
    ASSERT_TRUE(shown("/Canvas/control_panel"));
    auto cell = [&](size_t row, const char* column) {
        Object* o = at("/Canvas/control_panel/table/row_" + std::to_string(row) + "/" + column);
        // The placeholder turns a missing cell into a text mismatch that names the gap, where a
        // null pointer would end the run.
        return o ? o->get_component<Text>()->text : std::string("(none)");
    };
    auto bindings = drive_bindings();
    // The table has one child besides the binding rows, which are numbered from row_0.
    EXPECT_EQ(at("/Canvas/control_panel/table")->children().size(), bindings.size() + 1);
    for (int scheme : {1, 0, 2}) {
        if (scheme != 1) press("/Canvas/control_panel/tab_" + std::to_string(scheme));
        for (size_t i = 0; i < bindings.size(); ++i) {
            const DriveBinding& b = bindings[i];
            EXPECT_EQ(cell(i, "control"), b.name);
            EXPECT_EQ(cell(i, "keys"), keys_label(b));
            EXPECT_EQ(cell(i, "gamepad"), b.gamepad_label);
            // A null entry means the control has no on-screen counterpart in this scheme, and the
            // page shows a dash for it.
            const char* touch = b.touch[static_cast<size_t>(scheme)];
            EXPECT_EQ(cell(i, "touch"), touch ? touch : "-") << b.name << " in scheme " << scheme;
        }
    }
}

// The menu's name entry is what keeps a name short: it takes no more than the race's name plate
// has room for.
TEST_F(Frontend, TheNameEntryTakesNoMoreThanTheNamePlateShows) {
    open_game(1);
    auto* entry = at("/Canvas/UserNamePanel/entry")->get_component<TextEntry>();
    ASSERT_NE(entry, nullptr);
    // Compared with the profile's constant and not a number, so a changed limit has to be carried
    // over to the scene data.
    EXPECT_EQ(entry->max_length, Profile::kMaxNameLength);
}

}  // namespace
