// Reward grants after watched videos, and the coin display.
#include <string>
#include <vector>

#include "GarageTestScene.h"
#include "garage/CarSelection.h"
#include "garage/IdSetter.h"
#include "garage/RewardManager.h"
#include "garage/show_value.h"

using namespace garage_test;

namespace {

// Follows a reward from the press of an offer to its effect. The press records the offer's id with
// the reward manager and asks for a video, and finishing the video makes the manager grant
// whatever the recorded id stands for. Coins, saved level numbers, the bus and most screens change
// within the grant, while a level grid is redrawn in a later frame. Tests therefore look at the
// recorded screen calls once right after the video and again frame by frame.
class RewardTest : public GarageScene {
  protected:
    // The menu: reward manager, coin display, free-coins button (id 0), mode panel, the three
    // level grids and a one-bus garage showing a locked bus. `extra` adds objects.
    void make_menu(json extra = json::array()) {
        // A new run each time: the bus record is this menu's own.
        static int run = 0;
        const std::string bus = "reward_run" + std::to_string(++run) + "_bus";
        // The order of the two operations matters: GetId must record the id before the video is
        // shown, since the grant goes by the recorded id and not by the button.
        json offer = comp(
            "Button",
            {{"on_click",
              {{{"target", "."}, {"class", "IdSetter"}, {"op", "GetId"}},
               {{"target", "."}, {"class", "RewardedVideo"}, {"op", "show_rewarded_video"}}}}});
        json objects = {
            obj("Rewards", {comp("RewardManager")}),
            obj("Coins", {comp("Text"), comp("show_value", {{"text_value", "."}})}),
            obj("Offer", {offer, comp("IdSetter"), comp("RewardedVideo")}),
            obj("Modes", {comp("ModesSelection")}),
            obj("CareerGrid", {comp("level_selection")}),
            obj("SnowGrid", {comp("snowlevel_selection")}),
            obj("ParkingGrid", {comp("parkinglevelselection")}),
            obj("Garage",
                {comp(
                    "CarSelection",
                    {{"carModels",
                      {{{"model", bus}, {"Shadow", bus}, {"locked", true}, {"IsUnlocked", false}}}},
                     {"CarsSpawnPoint", {"."}},
                     {"CarsShadowSpawnPoint", {"."}}})})};
        for (auto& o : extra) objects.push_back(o);
        // The garage entry names this prefab as both model and shadow, so its name has to match
        // the one in carModels.
        make(objects, {{bus, obj("Bus")}});
    }
    // Usable only while the Rewards object exists; once it is destroyed, Instance holds null.
    RewardManager& rewards() { return *RewardManager::Instance.get(); }
    // The player presses an offer carrying `id` and watches (or skips) the video.
    void watch(int id, bool to_the_end = true) {
        // Set before the click, because the press is what copies it to the manager; a later change
        // has no effect on the running video.
        component<IdSetter>("/Offer")->ID = id;
        ASSERT_TRUE(component<engine::Button>("/Offer")->click());
        ASSERT_TRUE(ads().finish_rewarded(to_the_end));
    }
    const CarsModel& shown_bus() { return *component<CarSelection>("/Garage")->carModels[0]; }
};

TEST_F(RewardTest, EachIdGrantsItsRewardInTheMenu) {
    struct Case {
        int id;
        int coins;                       // after the grant, from 100
        const char* level_key;           // written with levlnum 5, or null
        std::vector<std::string> calls;  // screen operations run by the grant
        std::vector<std::string> next_frame_calls;
        bool bus_unlocked;
    };
    // Ids 0 to 11 have a reward, and 12 and -1 lie just outside. Ids 1 to 3 are the ones whose
    // screen call comes a frame late, since they redraw a grid.
    const std::vector<Case> cases = {
        {0, 600, nullptr, {}, {}, false},
        {1, 100, "Parking_level", {}, {"parkinglevelselection.Active_level"}, false},
        {2, 100, "unlock_level", {}, {"level_selection.Active_level"}, false},
        {3, 100, "snowunlock_level", {}, {"snowlevel_selection.Active_level"}, false},
        {4, 100, nullptr, {"ModesSelection.modeunlock1"}, {}, false},
        {5, 100, nullptr, {"ModesSelection.modeunlock2"}, {}, false},
        {6, 100, nullptr, {"ModesSelection.modeunlock3"}, {}, false},
        // The level interfaces are not in the menu: nothing to grant.
        {7, 100, nullptr, {}, {}, false},
        {8, 100, nullptr, {}, {}, false},
        {9, 100, nullptr, {}, {}, false},
        {10, 100, nullptr, {}, {}, false},
        {11, 100, nullptr, {}, {}, true},
        {12, 100, nullptr, {}, {}, false},
        {-1, 100, nullptr, {}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        make_menu();
        // Drops calls made while the menu was built, so the list compared below is the grant's
        // own.
        screen_calls().clear();
        store().set_int("coins", 100);
        for (const char* key : {"Parking_level", "unlock_level", "snowunlock_level"})
            store().set_int(key, 9);  // a level reward writes its number even when lower
        // Below the 9 stored above, so a grant that kept the higher number would be caught.
        rewards().levlnum = 5;
        watch(c.id);
        EXPECT_EQ(screen_calls(), c.calls);
        EXPECT_EQ(store().get_int("coins"), c.coins);
        // The 100 coins were written straight to the store, which does not refresh the label. It
        // still reads 0 from the menu's start unless the free coins redraw it, and then it shows
        // 100 + 500.
        EXPECT_EQ(text("/Coins"), c.id == 0 ? "600" : "0");
        for (const char* key : {"Parking_level", "unlock_level", "snowunlock_level"})
            EXPECT_EQ(store().get_int(key), c.level_key && std::string(key) == c.level_key ? 5 : 9)
                << key;
        // The two flags are separate fields and must turn together: a bus marked unlocked but
        // still locked would fail here.
        EXPECT_EQ(shown_bus().IsUnlocked, c.bus_unlocked);
        EXPECT_EQ(shown_bus().locked, !c.bus_unlocked);

        screen_calls().clear();
        frames(1);
        EXPECT_EQ(screen_calls(), c.next_frame_calls);
        screen_calls().clear();
        // A second frame shows that the redraw request was used up by the first and does not
        // repeat.
        frames(1);
        EXPECT_TRUE(screen_calls().empty());
    }
}

TEST_F(RewardTest, LevelInterfaceGrantsReachTheInterfaceOfTheScene) {
    struct Case {
        int id;
        const char* interface_class;
        const char* call;
    };
    for (Case c :
         {Case{7, "RaceModeUI", "RaceModeUI.reward2"}, Case{8, "ingamegui", "ingamegui.doublerwrd"},
          Case{9, "snowingamegui", "snowingamegui.rewardcoins"},
          Case{10, "ingameguiPickUp", "ingameguiPickUp.doublerewrd"}}) {
        SCOPED_TRACE(c.id);
        // The same ids granted nothing in the plain menu. Adding the matching interface is the one
        // difference, so the call must come from finding it in the scene.
        make_menu({obj("Interface", {comp(c.interface_class)})});
        screen_calls().clear();
        watch(c.id);
        EXPECT_EQ(screen_calls(), std::vector<std::string>{c.call});
    }
}

TEST_F(RewardTest, GridsAreRedrawnOneAFrameInTheFramesAfterTheirGrants) {
    make_menu();
    // One number for all three grants; the loop at the end finds it under every key, so a grant
    // does not use it up.
    rewards().levlnum = 3;
    watch(3);
    watch(2);
    watch(1);
    // Parking first, then career, then snow, whatever the order of the grants.
    for (const char* grid : {"parkinglevelselection", "level_selection", "snowlevel_selection"}) {
        // Cleared before each frame, so the comparison also proves that no second grid was redrawn
        // in the same frame.
        screen_calls().clear();
        frames(1);
        EXPECT_EQ(screen_calls(), std::vector<std::string>{std::string(grid) + ".Active_level"});
    }
    for (const char* key : {"Parking_level", "unlock_level", "snowunlock_level"})
        EXPECT_EQ(store().get_int(key), 3) << key;
}

TEST_F(RewardTest, ARedrawWithoutItsGridIsDropped) {
    make_menu();
    eng_->destroy(find("/ParkingGrid"));
    // Lets the destroyed grid leave the scene before the grant asks for its redraw.
    frames(1);
    watch(1);
    frames(1);
    // The request is dropped even though there was no grid to redraw, so it cannot wait for a grid
    // that appears later.
    EXPECT_FALSE(rewards().check);
    EXPECT_TRUE(screen_calls().empty());
    EXPECT_EQ(store().get_int("Parking_level"), 0);  // levlnum never set by a level button
}

TEST_F(RewardTest, SkippedVideosGrantNothingAndTheLastIdStays) {
    make_menu();
    store().set_int("coins", 100);
    watch(0, false);
    EXPECT_EQ(store().get_int("coins"), 100);
    watch(0);
    // A second completed video without a new press grants the same again.
    ASSERT_TRUE(component<engine::Button>("/Offer")->click());
    component<IdSetter>("/Offer")->ID = 4;  // not pressed again: the recorded id is still 0
    ASSERT_TRUE(ads().finish_rewarded(true));
    // Two completed videos on id 0: 100 + 500 + 500. Had the changed ID counted, the second would
    // have unlocked a mode and left 600.
    EXPECT_EQ(store().get_int("coins"), 1100);
    EXPECT_EQ(rewards()._ID, 0);
}

TEST_F(RewardTest, WithoutARewardManagerNothingIsRecordedOrGranted) {
    make_menu();
    store().set_int("coins", 100);
    eng_->destroy(find("/Rewards"));
    frames(1);
    // The button and the video work as usual, so the unchanged balance comes from the absent
    // manager alone.
    watch(0);
    EXPECT_EQ(store().get_int("coins"), 100);
    EXPECT_EQ(RewardManager::Instance.get(), nullptr);
}

TEST_F(RewardTest, WithoutACoinDisplayFreeCoinsGrantNothing) {
    make_menu();
    store().set_int("coins", 100);
    eng_->destroy(find("/Coins"));
    frames(1);
    // The free coins are paid through the coin display, so without one even the saved balance
    // stays as it was, not just the label.
    watch(0);
    EXPECT_EQ(store().get_int("coins"), 100);
}

TEST_F(RewardTest, TheCoinDisplayShowsItsBalance) {
    // Both displays start inactive so that the balances can be stored first. "Airstrike" selects
    // the key airstrike, while 7 matches no balance and leaves the text alone.
    make_menu({obj("Strikes",
                   {comp("Text", {{"text", "keep"}}),
                    comp("show_value", {{"em_value", "Airstrike"}, {"text_value", "."}})},
                   json::array(), false),
               obj("Odd",
                   {comp("Text", {{"text", "keep"}}),
                    comp("show_value", {{"em_value", 7}, {"text_value", "."}})},
                   json::array(), false)});
    store().set_int("coins", 42);
    store().set_int("airstrike", 20);
    find("/Strikes")->set_active(true);
    find("/Odd")->set_active(true);
    EXPECT_EQ(text("/Strikes"), "20");
    EXPECT_EQ(text("/Odd"), "keep");
    // Odd was activated last and has taken over instance from the displays before it.
    EXPECT_EQ(show_value::instance.get(), component<show_value>("/Odd"));
    // reward_complete writes the coin balance whatever the display was set to show, so Strikes
    // goes from 20 airstrikes to 42 coins and Odd gets a number after all.
    component<show_value>("/Strikes")->reward_complete();
    component<show_value>("/Odd")->reward_complete();
    EXPECT_EQ(text("/Strikes"), "42");
    EXPECT_EQ(text("/Odd"), "42");
}

}  // namespace
