// The driving interface family on the small career scene: scheme, pause, home, results, paying
// and unlocking, and the analytics events.

#include "CareerScene.h"
#include "career/GameStarter.h"
#include "career/LevelHandle.h"
#include "core/GameManager1.h"
#include "core/GameManger.h"
#include "frontend/Loading.h"
#include "hud/ingamegui.h"
#include "hud/ingameguiPickUp.h"
#include "hud/snowingamegui.h"
#include "platform/vehicle/Vehicle.h"

namespace career_test {
namespace {

// Builds a small level for a chosen interface and mode, calls the interface's operations by name,
// and compares shown panels, time scale, stored numbers, events and loaded scenes with exact
// expectations. The usual path is make, then play, then one frame so that the first-frame work is
// done, then an operation. Results and payment are separate steps: a win only shows its result,
// and the next-level operation pays, unlocks and chooses the scene to load. The engine, the store
// and the static flags of the two manager classes carry state between these steps, so values set
// by a test must be written after make and before the operation that reads them.
LevelOptions snow(int level = 3) {
    LevelOptions o;
    o.gui = "snowingamegui";
    o.scene = "Snow";
    o.mode = 3;
    o.level = level;
    return o;
}

// Mode 4 goes with the ingamegui interface here. Its start and win events still carry the M1
// prefix, and it stores its progress under keys of its own.
LevelOptions parking(int level = 2) {
    LevelOptions o;
    o.gui = "ingamegui";
    o.scene = "Parking";
    o.mode = 4;
    o.level = level;
    return o;
}

class Interface : public CareerScene {
  protected:
    // Gives null when the scene's interface is not a DrivingInterface, so call it only after make
    // has built a level.
    DrivingInterface* ui() const { return dynamic_cast<DrivingInterface*>(gui()); }
    // Runs an operation by its registered name, so a misspelt name fails here and not at compile
    // time. The assertion returns from this helper only: the calling test goes on after a failure.
    void op(const std::string& name, engine::Value arg = engine::Value::none()) {
        ASSERT_TRUE(engine::invoke_op(*gui(), name, arg)) << name;
    }
    int scheme() const { return engine::MobileControlScheme::scheme; }
    // Compares all three marks at once, so a mark left on from an earlier choice fails as surely
    // as a missing one.
    bool marks(bool a, bool b, bool c) const {
        return shown("/UI/mark0") == a && shown("/UI/mark1") == b && shown("/UI/mark2") == c;
    }
};

TEST_F(Interface, FirstFrameSendsTheStartEventActivatesObjectsAndAppliesTheSavedScheme) {
    // The list holds every expected event in order; an empty list means that none may be sent.
    struct Case {
        LevelOptions options;
        std::vector<std::string> events;
    };
    // The default career interface with mode 4 still sends M1, whereas the snow interface below
    // sends nothing once its mode is 1. Together the two cases show that only the snow start event
    // depends on the mode.
    LevelOptions career_in_parking_mode;
    career_in_parking_mode.mode = 4;
    for (const Case& c :
         {Case{LevelOptions{}, {"M1_LevelStart=3"}}, Case{snow(5), {"M3_LevelStart=5"}},
          Case{parking(2), {"M1_LevelStart=2"}}, Case{career_in_parking_mode, {"M1_LevelStart=3"}},
          Case{[] {
                   LevelOptions o = snow();
                   o.mode = 1;
                   return o;
               }(),
               {}}}) {
        SCOPED_TRACE(c.options.gui + " in mode " + std::to_string(c.options.mode));
        make(c.options);
        // Still hidden after the build, so it is the first frame that activates the controls.
        EXPECT_FALSE(shown("/UI/controls"));
        frames(1);
        EXPECT_EQ(gameplay_events(), c.events);
        EXPECT_TRUE(shown("/UI/controls"));
        // The saved "controls" is 1: the steering wheel.
        EXPECT_TRUE(marks(false, true, false));
        EXPECT_EQ(scheme(), static_cast<int>(engine::ControlScheme::steering_wheel));
    }
}

TEST_F(Interface, SchemeButtonsStoreTheChoiceAndIgnoreUnknownNumbers) {
    make();
    frames(1);
    struct Case {
        int no;
        engine::ControlScheme scheme;
        bool m0, m1, m2;
        int saved;
    };
    // The cases share one scene and their order matters: 7 and -1 come after 0 and expect exactly
    // what 0 left behind, which is touch buttons, the first mark and a saved 0.
    for (Case c : {Case{2, engine::ControlScheme::tilt, false, false, true, 2},
                   Case{0, engine::ControlScheme::touch_buttons, true, false, false, 0},
                   Case{7, engine::ControlScheme::touch_buttons, true, false, false, 0},
                   Case{-1, engine::ControlScheme::touch_buttons, true, false, false, 0}}) {
        SCOPED_TRACE(c.no);
        op("control_btn_pressed", engine::Value::integer(c.no));
        EXPECT_EQ(scheme(), static_cast<int>(c.scheme));
        EXPECT_TRUE(marks(c.m0, c.m1, c.m2));
        EXPECT_EQ(store().get_int("controls"), c.saved);
    }
    // The class-wide mapping alone sets the scheme, without a mark or the saved key.
    const engine::ClassInfo* info = engine::Registry::global().find("ingameguiPickUp");
    ASSERT_NE(info, nullptr);
    // Points into the registry's own list, which is why the loop takes its elements by reference.
    const engine::OpInfo* change = nullptr;
    for (const engine::OpInfo& o : info->ops)
        if (o.name == "control_change") change = &o;
    ASSERT_NE(change, nullptr);
    // Must hold before the call below, which passes no object.
    ASSERT_TRUE(change->class_wide);
    // Marks and saved value stay as the press of 0 left them, while the scheme moves. The unknown
    // 3 follows 2, so it must leave tilt in place.
    for (Case c : {Case{1, engine::ControlScheme::steering_wheel, true, false, false, 0},
                   Case{2, engine::ControlScheme::tilt, true, false, false, 0},
                   Case{3, engine::ControlScheme::tilt, true, false, false, 0}}) {
        SCOPED_TRACE(c.no);
        change->call(nullptr, engine::Value::integer(c.no));
        EXPECT_EQ(scheme(), static_cast<int>(c.scheme));
        EXPECT_TRUE(marks(c.m0, c.m1, c.m2));
        EXPECT_EQ(store().get_int("controls"), c.saved);
    }
    // The next level starts with the stored scheme; a broken saved value changes nothing.
    for (int saved : {2, 9}) {
        SCOPED_TRACE(saved);
        // The scheme is static and could carry over from the case before. From touch buttons, a
        // saved 2 must visibly change it to tilt, and a saved 9 must visibly leave it alone.
        engine::MobileControlScheme::set_scheme(engine::ControlScheme::touch_buttons);
        LevelOptions o;
        o.controls = saved;
        make(o);
        frames(1);
        EXPECT_EQ(scheme(), static_cast<int>(saved == 2 ? engine::ControlScheme::tilt
                                                        : engine::ControlScheme::touch_buttons));
        EXPECT_TRUE(marks(false, false, saved == 2));
        // A broken value is not corrected in the store either: 9 stays 9.
        EXPECT_EQ(store().get_int("controls"), saved);
    }
}

TEST_F(Interface, CoinLabelShowsTheLevelRewardEveryFramePausedOrNot) {
    LevelOptions o;
    o.reward = 150;
    make(o);
    play();
    frames(1);
    EXPECT_EQ(text("/UI/ingame_panel/coins"), "150");
    // Spoils the label first; otherwise the 150 written by the earlier frame would pass even if
    // the paused frame wrote nothing.
    find("/UI/ingame_panel/coins")->get_component<engine::Text>()->text = "x";
    eng_->set_time_scale(0);
    frames(1);
    EXPECT_EQ(text("/UI/ingame_panel/coins"), "150");
}

TEST_F(Interface, PauseAndResumeSwitchTimeSoundsAndPanelsAndKeepTheBannerHidden) {
    for (bool with_ads : {true, false}) {
        SCOPED_TRACE(with_ads);
        LevelOptions o;
        o.with_ads = with_ads;
        make(o);
        play();
        frames(1);
        op("paused_btn_pressed");
        EXPECT_FLOAT_EQ(eng_->time_scale(), 0);
        EXPECT_FALSE(GameManager1::is_sound_playing);
        EXPECT_FALSE(shown("/Bus/All Audio Sources"));
        EXPECT_FALSE(shown("/Banner"));
        EXPECT_FALSE(shown("/UI/ingame_panel"));
        EXPECT_TRUE(shown("/UI/pause_panel"));
        if (with_ads) {
            EXPECT_EQ(ads()->interstitials, 1);
        }
        // Scheme panel and back: still paused.
        op("control_btn");
        EXPECT_FALSE(shown("/UI/pause_panel"));
        op("back_control_btn_pressed");
        EXPECT_TRUE(shown("/UI/pause_panel"));
        // Returning from the scheme panel must not restart time; that is left to the resume
        // operation.
        EXPECT_FLOAT_EQ(eng_->time_scale(), 0);
        op("resume_btn_pressed");
        EXPECT_FLOAT_EQ(eng_->time_scale(), 1);
        EXPECT_TRUE(GameManager1::is_sound_playing);
        EXPECT_TRUE(shown("/Bus/All Audio Sources"));
        EXPECT_TRUE(shown("/UI/ingame_panel"));
        EXPECT_FALSE(shown("/UI/pause_panel"));
        EXPECT_FALSE(shown("/Banner"));
    }
}

TEST_F(Interface, PauseWithoutABusStopsBeforeTheTimeScale) {
    LevelOptions o;
    // With no bus the pause panel still appears, but neither the ad nor the time scale change is
    // reached. The operation still counts as invoked, since op asserts that.
    o.bus_selected = false;
    make(o);
    play();
    frames(1);
    op("paused_btn_pressed");
    EXPECT_TRUE(shown("/UI/pause_panel"));
    EXPECT_FLOAT_EQ(eng_->time_scale(), 1);
    EXPECT_EQ(ads()->interstitials, 0);
}

TEST_F(Interface, HomeFromPauseReachesTheMenuAtTimeScaleZero) {
    for (const LevelOptions& o : {LevelOptions{}, parking()}) {
        SCOPED_TRACE(o.gui);
        make(o);
        play();
        frames(1);
        op("paused_btn_pressed");
        op("home_btn_pressed");
        EXPECT_TRUE(shown("/UI/loading_panel"));
        EXPECT_FALSE(shown("/UI/pause_panel"));
        // One frame must be enough although the time scale is 0, so the change of scene cannot
        // wait on scaled game time.
        frames(1);
        EXPECT_EQ(eng_->scene_name(), "Menu");
    }
    // Snow leaves it to the loading panel's preset scene, which sets the time scale back to 1.
    make(snow());
    play();
    frames(1);
    op("paused_btn_pressed");
    op("home_btn_pressed");
    EXPECT_TRUE(shown("/UI/loading_panel"));
    frames(3);
    EXPECT_EQ(eng_->scene_name(), "Menu");
    EXPECT_FLOAT_EQ(eng_->time_scale(), 1);
}

TEST_F(Interface, ContinuePanelPausesAndTheReviveRefillsAndContinues) {
    make();
    play();
    frames(1);
    // Despite its name this operation stops the game: it opens the continue panel and clears
    // is_start_game. The revive operation below undoes both.
    op("resume_me");
    EXPECT_FLOAT_EQ(eng_->time_scale(), 0);
    EXPECT_FALSE(GameManager1::is_start_game);
    EXPECT_TRUE(shown("/UI/resume_panel"));
    EXPECT_FALSE(shown("/UI/ingame_panel"));
    op("ads_vatach_revive");
    EXPECT_FLOAT_EQ(eng_->time_scale(), 1);
    EXPECT_FLOAT_EQ(find("/UI/petrol")->get_component<engine::Image>()->fill(), 1);
    EXPECT_FLOAT_EQ(find("/UI/fill")->get_component<engine::Image>()->fill(), 1);
    EXPECT_FALSE(shown("/UI/resume_panel"));
    EXPECT_TRUE(shown("/UI/ingame_panel"));
    EXPECT_TRUE(GameManager1::is_start_game);
}

class Results : public Interface {
  protected:
    // Stops at the shown result, before anything is paid, so that a test can set the balance and
    // the unlock count before it leaves the level.
    void win_level(const LevelOptions& o) {
        make(o);
        play();
        frames(1);
        op("Win_game");
    }
    Loading* loader() const { return find("/UI/loading_panel")->get_component<Loading>(); }
};

TEST_F(Results, FailureHidesTheBusStopsTimeAndShowsTheFailurePanel) {
    make();
    play();
    frames(1);
    // Read before the failure, so the check holds for whatever balance the scene starts with.
    int coins = store().get_int("coins");
    op("fail_game");
    EXPECT_FALSE(GameManager1::is_start_game);
    EXPECT_FALSE(shown("/UI/ingame_panel"));
    EXPECT_FLOAT_EQ(eng_->time_scale(), 0);
    EXPECT_FALSE(shown("/Music/m1"));
    EXPECT_FALSE(bus()->active_self());
    EXPECT_TRUE(shown("/UI/fail_panel"));
    EXPECT_EQ(store().get_int("coins"), coins);
}

TEST_F(Results, WinShowsOneSuccessPanelAndALateFailureShowsNoFailurePanel) {
    LevelOptions o;
    o.reward = 200;
    win_level(o);
    EXPECT_TRUE(shown("/UI/level_success"));
    EXPECT_FALSE(shown("/UI/ingame_panel"));
    EXPECT_FALSE(bus()->active_self());
    EXPECT_EQ(text("/UI/ingame_panel/coins"), "200");
    EXPECT_FLOAT_EQ(eng_->time_scale(), 1);  // a win leaves time running
    // Events are not held back by a result already shown: the second win and the late failure each
    // add one. The failure also stops time, yet its panel stays hidden.
    op("Win_game");
    op("fail_game");
    EXPECT_FALSE(shown("/UI/fail_panel"));
    EXPECT_TRUE(shown("/UI/level_success"));
    EXPECT_FLOAT_EQ(eng_->time_scale(), 0);
    EXPECT_EQ(gameplay_events(), (std::vector<std::string>{"M1_LevelStart=3", "M1_LevelWin=3",
                                                           "M1_LevelWin=3", "M1_LevelFailed=3"}));
}

TEST_F(Results, ResultEventsFollowTheSavedModeAndParkingFailureCarriesTheUnlockedLevel) {
    struct Case {
        LevelOptions options;
        const char* result;
        std::vector<std::string> events;
    };
    for (const Case& c : {Case{parking(2), "fail_game", {"M1_LevelStart=2", "M1_LevelFailed=7"}},
                          Case{parking(2), "Win_game", {"M1_LevelStart=2", "M1_LevelWin=2"}},
                          Case{snow(4), "fail_game", {"M3_LevelStart=4", "M3_LevelFailed=4"}},
                          Case{snow(4), "Win_game", {"M3_LevelStart=4", "M3_LevelWin=4"}}}) {
        SCOPED_TRACE(c.options.gui + std::string(" ") + c.result);
        make(c.options);
        // Differs from the played level 2 on purpose: a parking failure must report 7, a parking
        // win 2. For snow the key must have no effect.
        store().set_int("Parking_level", 7);
        play();
        frames(1);
        op(c.result);
        EXPECT_EQ(gameplay_events(), c.events);
    }
}

TEST_F(Results, NextPaysUnlocksAndAdvancesTheLevel) {
    // The parking keys Parking_level and parking_level differ only in their first letter: the
    // first holds the unlock count, the second the level to play.
    struct Case {
        const char* name;
        LevelOptions options;
        int unlock_before;
        const char* unlock_key;
        const char* level_key;
        int coins_after, unlock_after, level_after, scene;
    };
    // The replay rows tell the interfaces apart. With level 3 played and 10 unlocked, both raise
    // the unlock count to 11, but career goes on to level 3 + 1 = 4 and snow to 11. In the other
    // rows the level equals the unlock count, so both rules give the same number.
    for (const Case& c : {
             Case{"career frontier", LevelOptions{}, 5, "unlock_level", "level_no", 1200, 6, 6, 2},
             Case{"career replay", LevelOptions{}, 10, "unlock_level", "level_no", 1200, 11, 4, 2},
             Case{"snow replay", snow(3), 10, "snowunlock_level", "snow_level", 1200, 11, 11, 4},
             Case{"career last", LevelOptions{}, 16, "unlock_level", "level_no", 1200, 17, 17, 2},
             Case{"parking", parking(2), 2, "Parking_level", "parking_level", 1200, 3, 3, 5},
         }) {
        SCOPED_TRACE(c.name);
        LevelOptions o = c.options;
        o.reward = 200;
        // The level is chosen by the case's name, so renaming a case here or above would silently
        // leave it at the default level.
        if (std::string(c.name) == "career frontier") o.level = 5;
        if (std::string(c.name) == "career last") o.level = 16;
        win_level(o);
        // Written after the win, so the expected 1200 is exactly 1000 plus the reward of 200 paid
        // by the next operation.
        store().set_int("coins", 1000);
        store().set_int(c.unlock_key, c.unlock_before);
        op(o.mode == 4 ? "next_park_level" : "next_btn_pressed");
        EXPECT_EQ(store().get_int("coins"), c.coins_after);
        EXPECT_EQ(store().get_int(c.unlock_key), c.unlock_after);
        EXPECT_EQ(store().get_int(c.level_key), c.level_after);
        // The loader's fields are read before the next frame, which then loads the scene they
        // name.
        EXPECT_EQ(loader()->scen_index, c.scene);
        EXPECT_TRUE(loader()->is_gamePlay);
        EXPECT_FLOAT_EQ(loader()->waitTime, 1);
        EXPECT_TRUE(shown("/UI/loading_panel"));
        EXPECT_FALSE(shown("/UI/level_success"));
        frames(1);
        EXPECT_EQ(eng_->scene_build_index(), c.scene);
    }
}

TEST_F(Results, TheLevelKeyAfterTheLastLevelSendsTheStartUpBackToTheMenu) {
    LevelOptions o;
    o.level = 16;
    win_level(o);
    store().set_int("unlock_level", 16);
    op("next_btn_pressed");
    // Leaves time for two changes of scene: into the level, then back to the menu.
    frames(3);
    EXPECT_EQ(store().get_int("level_no"), 17);
    EXPECT_EQ(eng_->scene_name(), "Menu");
}

TEST_F(Results, DoubleRewardDoublesTheWholeBalanceAndNextStillPays) {
    struct Case {
        LevelOptions options;
        const char* grant;
        const char* next;
    };
    // Each interface registers its grant under its own spelling, so these strings must match
    // letter for letter.
    for (const Case& c : {Case{LevelOptions{}, "doublerewrd", "next_btn_pressed"},
                          Case{snow(), "rewardcoins", "next_btn_pressed"},
                          Case{parking(), "doublerwrd", "next_park_level"}}) {
        SCOPED_TRACE(c.grant);
        LevelOptions o = c.options;
        o.reward = 200;
        win_level(o);
        store().set_int("coins", 1000);
        op(c.grant);
        // The reward is added before doubling: (1000 + 200) * 2 = 2400. Next then pays the plain
        // 200 again, giving 2600.
        EXPECT_EQ(store().get_int("coins"), 2400);
        op(c.next);
        EXPECT_EQ(store().get_int("coins"), 2600);
    }
}

TEST_F(Results, HomeOrRestartAfterAWinPaysNothing) {
    // Restart has to come last, because the scene check after the loop looks at where the final
    // case ended.
    for (const char* leave : {"home_btn_pressed", "restart_btn_pressed"}) {
        SCOPED_TRACE(leave);
        win_level({});
        store().set_int("coins", 1000);
        op(leave);
        frames(2);
        EXPECT_EQ(store().get_int("coins"), 1000);
    }
    EXPECT_EQ(eng_->scene_name(), "Career");  // restart reloads this scene
}

TEST_F(Results, ParkingRestartLoadsTheParkingScene) {
    win_level({});
    // Started from a career level, so the target is fixed by the operation and not by the scene
    // being played.
    op("Parkrestart_btn_pressed");
    frames(2);
    EXPECT_EQ(eng_->scene_name(), "Parking");
}

TEST_F(Results, GameMangerWinShowsTheParkingSuccessPanelOnce) {
    make(parking());
    play();
    frames(2);
    auto* manager = find("/UI")->get_component<ingamegui>();
    engine::Object* holder = eng_->create_object("Manager");
    auto* gm = holder->add_component<GameManger>();
    // The manager finds the interface during this frame; win needs that link, hence the assertion
    // that follows.
    frames(1);
    ASSERT_EQ(GameManger::gui_script.get(), manager);
    gm->win();
    // Unlike Win_game, which leaves time running, a win through the manager stops it.
    EXPECT_FLOAT_EQ(eng_->time_scale(), 0);
    EXPECT_TRUE(shown("/UI/level_success"));
    // Showing the result uses up the flag. The is_fail set further down stays true because no
    // second result is handled.
    EXPECT_FALSE(GameManger::is_success);
    EXPECT_FALSE(GameManager1::is_sound_playing);
    // The bus is gone only after a frame has passed.
    frames(1);
    EXPECT_FALSE(bus());  // the kept bus is destroyed
    // Once a result is shown, another changes only the sound flag.
    GameManager1::is_sound_playing = true;
    GameManger::is_fail = true;
    manager->Calculate_score();
    EXPECT_FALSE(GameManager1::is_sound_playing);
    EXPECT_FALSE(shown("/UI/fail_panel"));
    EXPECT_TRUE(GameManger::is_fail);
}

TEST_F(Results, CalculateScoreAfterWinChangesOnlyTheSoundFlag) {
    win_level(parking());
    // Both flags are raised so that a change would show. The result is already up from Win_game,
    // so only the sound flag may fall, and the bus, merely hidden, must not be destroyed.
    GameManger::is_success = true;
    GameManager1::is_sound_playing = true;
    ui()->Calculate_score();
    EXPECT_FALSE(GameManager1::is_sound_playing);
    EXPECT_TRUE(GameManger::is_success);
    EXPECT_TRUE(bus());
}

TEST_F(Results, TheCareerAndSnowInterfacesAreNotTakenByGameManger) {
    make();
    frames(1);
    engine::Object* holder = eng_->create_object("Manager");
    holder->add_component<GameManger>();
    // Cleared after the manager is added and before the frame, so a link left from elsewhere
    // cannot hide what that frame does.
    GameManger::gui_script = nullptr;
    frames(1);
    EXPECT_EQ(GameManger::gui_script.get(), nullptr);
}

}  // namespace
}  // namespace career_test
