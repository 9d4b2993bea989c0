// The bus garage and the vehicle list on small menu scenes.
#include <string>

#include "GarageTestScene.h"
#include "core/GameManger.h"
#include "garage/CarSelection.h"
#include "garage/IdSetter.h"
#include "garage/weaponSelection.h"
#include "platform/anim/Animator.h"
#include "promo/RewardedVideo.h"

using namespace garage_test;

namespace {

std::string model_name(int bus) {
    return "bus" + std::to_string(bus);
}

// Ownership drives three fields together, so a record never starts both unlocked and locked. The
// speed differs by bus (0.1 for bus 0, 0.3 for bus 2), which lets a test tell from the slider
// whose values are shown.
json bus(int n, bool owned, int price) {
    return {{"model", model_name(n)},
            {"Shadow", model_name(n) + "_shadow"},
            {"IsUnlocked", owned},
            {"locked", !owned},
            {"Price", price},
            {"Selected", owned},
            {"TopSpeedValue", 0.1 * (n + 1)},
            {"AccelarationValue", 0.2},
            {"Control", 0.3},
            {"Strength", 1.5}};  // more than a full bar
}

// Fixture for a three-bus garage. Tests drive the CarSelection methods directly, then read the
// panel objects, the bus records and the store.
class GarageTest : public GarageScene {
  protected:
    // Bus 0 owned, buses 1 and 2 locked at 300 and 1500 coins; the garage opens on
    // `current_car`.
    void make_garage(int current_car = 0) {
        json records = {bus(0, true, 0), bus(1, false, 300), bus(2, false, 1500)};
        json templates = json::object();
        // Records refer to templates by name, so the keys here must equal the "model" and "Shadow"
        // strings that bus() writes.
        for (int n = 0; n < 3; ++n) {
            templates[model_name(n)] = obj("Bus");
            templates[model_name(n) + "_shadow"] = obj("Shadow");
        }
        // Plain names match children of the Garage object built below, while names with a leading
        // slash match objects at the scene root. Renaming an object means changing both places.
        json garage =
            comp("CarSelection", {{"carModels", records},
                                  {"CarsSpawnPoint", {"Spawn0", "Spawn1", "Spawn2"}},
                                  {"CarsShadowSpawnPoint", {"Shade0", "Shade1", "Shade2"}},
                                  {"CarPriceImage", "PriceImage"},
                                  {"CarPrice", "Price"},
                                  {"BuyButton", "Buy"},
                                  {"SelectButton", "Select"},
                                  {"SpeedSlider", "Speed"},
                                  {"AccelarationSlider", "Accel"},
                                  {"ControlSlider", "Control"},
                                  {"StrengthSlider", "Strength"},
                                  {"Mode_Panel", "/ModePanel"},
                                  {"main_panel", "/MainPanel"},
                                  {"RewardBtn", "Reward"},
                                  {"enoughcash", "Notice"}});
        // One click carries two calls, listed with the id setter before the video. The
        // watched-video test goes through this button rather than calling the unlock itself, so it
        // covers this wiring too.
        json reward_button = comp(
            "Button",
            {{"on_click",
              {{{"target", "."}, {"class", "IdSetter"}, {"op", "GetId"}},
               {{"target", "."}, {"class", "RewardedVideo"}, {"op", "show_rewarded_video"}}}}});
        json children = json::array();
        for (const char* name :
             {"Spawn0", "Spawn1", "Spawn2", "Shade0", "Shade1", "Shade2", "Buy", "Select"})
            children.push_back(obj(name));
        children.push_back(
            obj("Reward", {reward_button, comp("IdSetter", {{"ID", 11}}), comp("RewardedVideo")}));
        // The notice starts hidden, so seeing it later means that a refused purchase switched it
        // on.
        children.push_back(obj("Notice", json::array(), json::array(), false));
        children.push_back(obj("PriceImage", {comp("Image")}));
        children.push_back(obj("Price", {comp("Text")}));
        for (const char* name : {"Speed", "Accel", "Control", "Strength"})
            children.push_back(obj(name, {comp("Image", {{"filled", true}})}));
        make({obj("Rewards", {comp("RewardManager")}),
              obj("Coins", {comp("Text"), comp("show_value", {{"text_value", "."}})}),
              obj("MainPanel", json::array(), json::array(), false),
              obj("ModePanel", json::array(), json::array(), false),
              obj("Garage", {garage}, children)},
             templates, true, [current_car] { CarSelection::currentCar = current_car; });
    }

    // Dereferences without a check, so make_garage() must have run. It also works while the garage
    // is hidden: tests read records after SelectCar() has switched the object off.
    CarSelection& garage() { return *component<CarSelection>("/Garage"); }
    CarsModel& record(int n) { return *garage().carModels[n]; }

    // Live bus copies under one spawn point (destroyed ones go at the end of the frame).
    int copies_under(const std::string& path) {
        int live = 0;
        for (auto& child : find(path)->children()) live += child->destroy_pending() ? 0 : 1;
        return live;
    }
    // Leaves the reward offer out on purpose: after a purchase it is still visible until the panel
    // is refreshed, so callers check it themselves where it matters.
    void expect_owned_panel() {
        EXPECT_TRUE(shown("/Garage/Select"));
        EXPECT_FALSE(shown("/Garage/Buy"));
        EXPECT_FALSE(shown("/Garage/Price"));
        EXPECT_FALSE(shown("/Garage/PriceImage"));
    }
};

TEST_F(GarageTest, BrowsingWrapsBothWaysAndShowsOneCopyOfTheShownBus) {
    make_garage();
    EXPECT_EQ(copies_under("/Garage/Spawn0"), 1);
    EXPECT_EQ(copies_under("/Garage/Shade0"), 1);
    expect_owned_panel();
    EXPECT_FALSE(shown("/Garage/Reward"));

    struct Step {
        bool next;
        int shown_bus;
    };
    // The steps cross both ends in both directions: back from 0 gives 2 and forward from 2 gives
    // 0. The last step must end on bus 1, because the checks after the loop describe that locked
    // bus.
    for (Step step : {Step{false, 2}, Step{true, 0}, Step{true, 1}, Step{true, 2}, Step{true, 0},
                      Step{false, 2}, Step{false, 1}}) {
        step.next ? garage().onClickNext() : garage().onClickPrev();
        frames(1);
        SCOPED_TRACE(step.shown_bus);
        ASSERT_EQ(CarSelection::currentCar, step.shown_bus);
        for (int n = 0; n < 3; ++n) {
            // The comparison doubles as the expected count: true equals one copy under the shown
            // bus's point, false equals none under the other two.
            EXPECT_EQ(copies_under("/Garage/Spawn" + std::to_string(n)), n == step.shown_bus);
            EXPECT_EQ(copies_under("/Garage/Shade" + std::to_string(n)), n == step.shown_bus);
        }
        // The record holds a double and this side a float product, so the comparison has to allow
        // for rounding. Bus 2 should fill 0.3 of the bar.
        EXPECT_FLOAT_EQ(component<engine::Image>("/Garage/Speed")->fill(),
                        0.1f * static_cast<float>(step.shown_bus + 1));
        // Strength is 1.5 in the records, so a full bar here shows that the fill is capped at 1.
        EXPECT_FLOAT_EQ(component<engine::Image>("/Garage/Strength")->fill(), 1.0f);
    }
    // Bus 1 is locked: price, buy and reward offer.
    EXPECT_TRUE(shown("/Garage/Buy"));
    EXPECT_TRUE(shown("/Garage/Reward"));
    EXPECT_TRUE(shown("/Garage/PriceImage"));
    EXPECT_FALSE(shown("/Garage/Select"));
    EXPECT_EQ(text("/Garage/Price"), "300");
}

TEST_F(GarageTest, BuyingNeedsTheWholePrice) {
    // The two balances sit on either side of the limit for bus 1: 300 pays the exact price and
    // leaves 0, 299 is one coin short and must stay untouched.
    for (int coins : {300, 299}) {
        SCOPED_TRACE(coins);
        // Rebuilding inside the loop gives the second pass a new engine and store, so the unlock
        // bought in the first pass cannot leak into it.
        make_garage(1);
        const bool enough = coins >= 300;
        // Coins are written after the scene has loaded, so the purchase has to use the balance
        // stored at that moment and not one remembered from loading.
        store().set_int("coins", coins);
        garage().BuyCar();
        EXPECT_EQ(store().get_int("coins"), enough ? 0 : 299);
        EXPECT_EQ(record(1).IsUnlocked, enough);
        EXPECT_EQ(record(1).locked, !enough);
        EXPECT_EQ(shown("/Garage/Notice"), !enough);
        // The reward offer stays until the panel next shows a bus.
        EXPECT_TRUE(shown("/Garage/Reward"));
        if (enough) {
            expect_owned_panel();
            EXPECT_EQ(text("/Coins"), "0");
        } else {
            EXPECT_TRUE(shown("/Garage/Buy"));
            // Seven frames of 0.25 s make 1.75 s with the notice still up, and two more make 2.25
            // s with it gone, so its end is pinned between those times. Steps of 0.25 add up
            // exactly in binary.
            frames(7, 0.25);
            EXPECT_TRUE(shown("/Garage/Notice"));
            frames(2, 0.25);
            EXPECT_FALSE(shown("/Garage/Notice"));
        }
    }
}

TEST_F(GarageTest, AWatchedVideoUnlocksTheShownBusAndASkippedOneDoesNot) {
    make_garage();
    garage().onClickNext();
    frames(1);
    find("/Garage/Reward")->get_component<engine::Button>()->click();
    // The result is asserted because a video that never opened would also leave the bus locked,
    // and the next check would then prove nothing.
    ASSERT_TRUE(ads().finish_rewarded(false));
    EXPECT_TRUE(record(1).locked);

    // A second click has to offer a video again after the skipped one.
    find("/Garage/Reward")->get_component<engine::Button>()->click();
    ASSERT_TRUE(ads().finish_rewarded(true));
    frames(1);
    EXPECT_EQ(CarSelection::currentCar, 1);
    EXPECT_TRUE(record(1).IsUnlocked);
    EXPECT_FALSE(record(1).locked);
    expect_owned_panel();
    EXPECT_FALSE(shown("/Garage/Reward"));
    // The unlock refreshes the panel of a bus already on display, and that must not leave a second
    // copy beside the first.
    EXPECT_EQ(copies_under("/Garage/Spawn1"), 1);
}

TEST_F(GarageTest, ChoosingOpensTheModePanelAndMarksOnlyOwnedBuses) {
    make_garage();
    garage().onClickNext();  // bus 1, locked
    // Choosing a locked bus still opens the mode panel and closes the garage; what it must not do
    // is set Selected on the record.
    garage().SelectCar();
    EXPECT_TRUE(shown("/ModePanel"));
    EXPECT_FALSE(shown("/Garage"));
    EXPECT_FALSE(record(1).Selected);
    frames(1);
    // Hiding the garage removes the displayed copy. If it stayed, coming back would put a second
    // bus on the same spawn point.
    EXPECT_EQ(copies_under("/Garage/Spawn1"), 0);

    // Coming back shows the bus shown last; buying and choosing it marks it.
    find("/Garage")->set_active(true);
    // No frame runs in between: switching the object on is enough to show the bus again.
    EXPECT_EQ(copies_under("/Garage/Spawn1"), 1);
    store().set_int("coins", 1000);
    garage().BuyCar();
    garage().SelectCar();
    EXPECT_TRUE(record(1).Selected);
}

TEST_F(GarageTest, LeavingEndsTheNoticeAndAnUnlockWhileHiddenShowsOneBus) {
    make_garage();
    garage().onClickNext();
    // The new in-memory store holds no coins, so this purchase of the 300-coin bus is refused and
    // raises the notice.
    garage().BuyCar();  // no coins
    EXPECT_TRUE(shown("/Garage/Notice"));
    garage().BackButton();
    find("/Garage")->set_active(false);
    // Reaches the garage through its static Instance while its object is hidden, as a reward
    // arriving after the player has left would. The unlock must be kept without adding a bus that
    // the next opening would then duplicate.
    CarSelection::Instance->unlockcar();
    frames(1);
    find("/Garage")->set_active(true);
    frames(1);
    // Just two default frames, 0.2 s, have passed since the refusal, far less than the notice's
    // normal time. It is gone because the garage was left, not because its timer ran out.
    EXPECT_FALSE(shown("/Garage/Notice"));
    EXPECT_EQ(copies_under("/Garage/Spawn1"), 1);
    EXPECT_EQ(copies_under("/Garage/Shade1"), 1);
    expect_owned_panel();
}

TEST_F(GarageTest, SettingOffReturnsFromABusNotOwnedToTheChosenOne) {
    make_garage();
    // The chosen bus is class-wide state apart from currentCar, which follows browsing. Setting it
    // by hand gives the return a known target.
    CarSelection::chosenCar = 0;
    garage().onClickNext();  // bus 1, locked: only looked at
    CarSelection::return_to_chosen_bus();
    EXPECT_EQ(CarSelection::currentCar, 0);

    // Browsing continues from the restored bus 0, so this lands on bus 1 again, which is then
    // bought and chosen.
    garage().onClickNext();
    store().set_int("coins", 300);
    garage().BuyCar();
    garage().SelectCar();
    EXPECT_EQ(CarSelection::chosenCar, 1);
    // SelectCar() closed the garage, so it is opened again before browsing on.
    find("/Garage")->set_active(true);
    garage().onClickNext();  // bus 2, locked
    CarSelection::return_to_chosen_bus();
    EXPECT_EQ(CarSelection::currentCar, 1);
    CarSelection::return_to_chosen_bus();  // a chosen bus stays
    EXPECT_EQ(CarSelection::currentCar, 1);
}

TEST_F(GarageTest, UnlocksLastForTheRunAcrossSceneLoads) {
    make_garage();
    garage().onClickNext();
    store().set_int("coins", 300);
    garage().BuyCar();
    garage().SelectCar();
    // The engine stays the same, so class-wide state survives while the objects are rebuilt from
    // the scene's JSON. The remembered unlock and selection must win over the "locked" values in
    // that data.
    reload();  // the scene data still says bus 1 is locked
    EXPECT_EQ(CarSelection::currentCar, 1);
    expect_owned_panel();
    EXPECT_TRUE(record(1).Selected);
    // The balance is still 0 after the 300-coin purchase, so loading again neither refunds nor
    // resets it.
    EXPECT_EQ(store().get_int("coins"), 0);
}

TEST_F(GarageTest, ANewEngineStartsFromTheGamesData) {
    make_garage();
    garage().onClickNext();
    store().set_int("coins", 300);
    garage().BuyCar();
    garage().SelectCar();
    // Guards the test's premise: without a real unlock in the first run, the locked state below
    // would show nothing about resetting.
    ASSERT_TRUE(record(1).IsUnlocked);
    // A new engine must drop the unlocks held in class-wide state, although the process keeps
    // running. Opening on bus 1 puts the bus bought before straight on the panel.
    make_garage(1);  // the next run of the same process
    EXPECT_TRUE(record(1).locked);
    EXPECT_FALSE(record(1).IsUnlocked);
    EXPECT_FALSE(record(1).Selected);
    EXPECT_TRUE(shown("/Garage/Buy"));
}

TEST(BusLists, EveryListGivesABusTheSameRecord) {
    // The component sits on a child of the root object, so the check has to descend into children
    // to find the list. No engine is needed, since it works on the content data alone.
    auto scene = [](const std::string& cls, const char* field, json records) {
        return json{
            {"name", "s"},
            {"objects",
             {obj("Root", json::array(), {obj("Holder", {comp(cls, {{field, records}})})})}}};
    };
    engine::Content content;
    content.add_scene(
        "menu", scene("CarSelection", "carModels", {bus(0, true, 0), bus(1, false, 300)}), true);
    // Another class and field name with equal records is no conflict; lists are compared by bus,
    // not by where they are stored.
    content.add_scene(
        "career", scene("GameStarter", "PlayersCars", {bus(0, true, 0), bus(1, false, 300)}), true);
    EXPECT_TRUE(check_bus_lists(content).empty());
    // Bus 1 costs 250 here against 300 in the two scenes before. The content keeps those scenes,
    // so the new list is checked against them.
    content.add_scene(
        "race", scene("RacingMode", "PlayersCars", {bus(0, true, 0), bus(1, false, 250)}), true);
    auto problems = check_bus_lists(content);
    // One problem is expected: bus 0 agrees everywhere, and the differing bus 1 is reported once,
    // against the menu list, though the career list holds 300 as well.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0],
              "race: RacingMode.PlayersCars[1] gives bus \"bus1\" other values than menu: "
              "CarSelection.carModels[1]; the list loaded first would decide");
}

// Fixture for the vehicle list. It checks browsing, the saved vehicle number against the number of
// the current run, and buying with label texts chosen by the test.
class VehicleListTest : public GarageScene {
  protected:
    // Seven entries (vehicles 1 to 6); the list panel starts hidden so the saved number can be
    // set first. Stats panels start hidden, as in the menu; panel 4 is left out of the list (its
    // object is never switched).
    void make_list(const std::string& balance, const std::string& price) {
        json items = json::array(), players = json::array(), stats = json::array();
        json item_objects = json::array(), player_objects = json::array(),
             stats_objects = json::array();
        for (int n = 0; n < 7; ++n) {
            const std::string i = std::to_string(n);
            items.push_back("Items/G" + i);
            players.push_back("Players/P" + i);
            // A null keeps the array position, so panels 5 and 6 still line up with vehicles 5 and
            // 6. Dropping the entry would shift them by one.
            stats.push_back(n == 4 ? json(nullptr) : json("Stats/S" + i));
            item_objects.push_back(obj(
                "G" + i,
                {comp("gun",
                      {{"gun_no", n}, {"unlock_panel", "Unlocked"}, {"locked_panel", "Locked"}})},
                {obj("Unlocked"), obj("Locked")}));
            player_objects.push_back(obj("P" + i));
            stats_objects.push_back(obj("S" + i, json::array(), json::array(), false));
        }
        // Both effects use this one Animator, so its count of state entries rises by two when
        // particle and spark have played.
        json fx = comp("Animator", {{"states", {{{"name", "burst"}}}}});
        json list = comp("weaponSelection", {{"guns", items},
                                             {"players", players},
                                             {"specsPanel", stats},
                                             {"coins_text", "CoinsLabel"},
                                             {"playerParent", "Players"},
                                             {"envirnmentParent", "/Showroom"},
                                             {"particle", "Fx"},
                                             {"Spark", "Fx"}});
        // The mainManu registered for these tests is the recording screen, and its mode_Panel
        // field is how the list gets to /ModePanel. The balance argument goes to the list's own
        // label and not to the store, so a test can make the two disagree.
        make({obj("Menu", {comp("mainManu", {{"mode_Panel", "/ModePanel"}})}),
              obj("ModePanel", json::array(), json::array(), false), obj("Showroom"),
              obj("Coins", {comp("Text"), comp("show_value", {{"text_value", "."}})}),
              obj("List", {list},
                  {obj("Items", json::array(), item_objects),
                   obj("Players", json::array(), player_objects),
                   obj("Stats", json::array(), stats_objects),
                   obj("CoinsLabel", {comp("Text", {{"text", balance}})}),
                   obj("Price", {comp("Text", {{"text", price}})}), obj("Fx", {fx})},
                  false)});
    }
    weaponSelection& list() { return *component<weaponSelection>("/List"); }
    void open_with_saved(int gun_no) {
        // The number has to be in the store before the list is switched on, because opening is
        // when the saved vehicle is picked.
        store().set_int("gun_no", gun_no);
        find("/List")->set_active(true);
    }
    // The one vehicle whose item, display vehicle and stats panel show.
    void expect_only(int shown_vehicle) {
        for (int n = 0; n < 7; ++n) {
            const std::string i = std::to_string(n);
            EXPECT_EQ(shown("/List/Items/G" + i), n == shown_vehicle) << "item " << n;
            EXPECT_EQ(shown("/List/Players/P" + i), n == shown_vehicle) << "vehicle " << n;
            // Panel 4 is not linked to the list and stays hidden even when vehicle 4 is shown, so
            // the comparison would fail there.
            if (n != 4) {
                EXPECT_EQ(shown("/List/Stats/S" + i), n == shown_vehicle) << "stats " << n;
            }
        }
    }
};

TEST_F(VehicleListTest, OpensOnTheSavedVehicleAndWrapsSkippingEntryZero) {
    make_list("0", "0");
    open_with_saved(6);
    expect_only(6);
    // Forward from 6 goes to 1 and back from 1 goes to 6, so entry 0 is passed over in both
    // directions.
    list().next_click();
    EXPECT_EQ(list().current_gun, 1);
    expect_only(1);
    list().pre_click();
    EXPECT_EQ(list().current_gun, 6);
    list().pre_click();
    list().pre_click();
    expect_only(4);  // stats panel 4 is missing from the data: skipped
    // Twelve steps over six vehicles are two full rounds, so the wrap past entry 0 happens twice.
    for (int step = 0; step < 12; ++step) {
        list().next_click();
        EXPECT_NE(list().current_gun, 0);
    }
    // Browsing changes nothing saved.
    EXPECT_EQ(store().get_int("gun_no"), 6);
    // The saved number and the run's number are separate: opening on saved vehicle 6 does not
    // change the run's vehicle 1.
    EXPECT_EQ(GameManger::gun_no, 1);
}

TEST_F(VehicleListTest, ItemsShowUnlockedOnlyForTheRunsVehicleAndEffectsPlayLater) {
    make_list("0", "0");
    open_with_saved(4);  // saved by an earlier run; this run still has vehicle 1
    expect_only(4);
    for (int n = 1; n < 7; ++n) {
        const std::string item = "/List/Items/G" + std::to_string(n);
        // Switching an item on makes its gun component choose a panel. Vehicle 4 is the one on
        // display, yet it shows as locked, since the choice follows the run's vehicle and not the
        // saved one.
        find(item)->set_active(true);
        EXPECT_EQ(shown(item + "/Unlocked"), n == 1) << n;
        EXPECT_EQ(shown(item + "/Locked"), n != 1) << n;
    }
    auto* fx = component<engine::Animator>("/List/Fx");
    // Opening the list may already have entered a state, so the later checks count from here
    // instead of from zero.
    const int before = fx->state_entries();
    // Three default frames reach 0.3 s with no effect yet, and two more reach 0.5 s with both
    // played, so the delay ends between those times.
    frames(3);
    EXPECT_EQ(fx->state_entries(), before);
    frames(2);
    EXPECT_EQ(fx->state_entries(), before + 2);  // particle and spark
}

TEST_F(VehicleListTest, ContinuingSavesTheShownVehicleAndOpensTheModePanel) {
    make_list("0", "0");
    open_with_saved(2);
    // Moves from the saved 2 to 3, so the checks below can tell the shown vehicle from the one
    // saved earlier.
    list().next_click();
    list().Next_btn_pressed();
    EXPECT_EQ(store().get_int("gun_no"), 3);
    EXPECT_EQ(GameManger::gun_no, 3);
    EXPECT_TRUE(shown("/ModePanel"));
    EXPECT_FALSE(shown("/List"));
    EXPECT_FALSE(shown("/Showroom"));
}

TEST_F(VehicleListTest, BuyingPaysTheLabelledPriceFromTheSavedCoins) {
    // A coin label left lagging ("9999") does not count: the saved balance pays. A label that
    // shows no number at all stops the purchase, like a price that is not a number.
    struct Case {
        std::int32_t saved;
        const char* label;
        const char* price;
        bool bought;
    };
    // A balance of 500 pays the exact price. "lots" blocks a purchase that 501 coins would cover,
    // while "-3" counts as a number and lets it through. In the last four cases 5000 coins are
    // plenty, so the price text alone causes the refusal: letters in place of zeros, a leading
    // space, a trailing letter and an empty text.
    for (Case c : {Case{500, "0", "500", true}, Case{501, "lots", "500", false},
                   Case{501, "-3", "500", true}, Case{499, "9999", "500", false},
                   Case{5000, "5000", "5OO", false}, Case{5000, "5000", " 10", false},
                   Case{5000, "5000", "10x", false}, Case{5000, "5000", "", false}}) {
        SCOPED_TRACE(std::to_string(c.saved) + " / " + c.price);
        make_list(c.label, c.price);
        store().set_int("coins", c.saved);
        open_with_saved(1);
        // Moves to vehicle 2, so a purchase changes gun_no from 1 to 2 and a refusal visibly
        // leaves it at 1.
        list().next_click();
        // The price comes from the Text of the object passed in, not from a field of the vehicle.
        list().buy_gun(find("/List/Price"));
        if (c.bought) {
            EXPECT_EQ(store().get_int("coins"), c.saved - 500);
            EXPECT_EQ(store().get_int("gun_no"), 2);
            EXPECT_EQ(GameManger::gun_no, 2);
            // This is the root coin label, which must follow the store at once, without a frame;
            // the list's own label was given the case's text.
            EXPECT_EQ(text("/Coins"), std::to_string(store().get_int("coins")));
        } else {
            EXPECT_EQ(store().get_int("coins"), c.saved);
            EXPECT_EQ(store().get_int("gun_no"), 1);
        }
    }
}

}  // namespace
