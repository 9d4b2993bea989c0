// Level start-up, the route, the stop cycle and the countdown on a small career scene.

#include "CareerScene.h"
#include "career/GameStarter.h"
#include "career/LevelHandle.h"
#include "career/PassengrPath.h"
#include "career/Timer.h"
#include "career/passangerMovement.h"
#include "career/passangercontroller.h"
#include "core/GameManager1.h"
#include "core/GameManger.h"
#include "platform/anim/Animator.h"

namespace career_test {
namespace {

// The empty fixtures here and below only give each group of tests its own suite name; all the work
// is in CareerScene.
class StartUp : public CareerScene {};

// Most values are checked before any frame runs, which pins down that the start-up fills the panel
// while the scene loads. The single frame comes later, because the music and the sound flag are
// checked after the first update.
TEST_F(StartUp, ReadsTheModesLevelKeyAndFillsTheStartPanelFromTheBuiltLevel) {
    struct Case {
        int mode;
        const char* scene;
        const char* gui;
        int level;
    };
    // Each mode has a different level number, so a value left over from the case before would be
    // noticed.
    for (Case c : {Case{1, "Career", "ingameguiPickUp", 3}, Case{3, "Snow", "snowingamegui", 5},
                   Case{4, "Parking", "ingamegui", 2}}) {
        SCOPED_TRACE(c.scene);
        LevelOptions o;
        o.mode = c.mode;
        o.scene = c.scene;
        o.gui = c.gui;
        o.level = c.level;
        o.level_time = 75;
        o.gun = 2;
        make(o);
        auto* starter = find("/Starter")->get_component<GameStarter>();
        EXPECT_EQ(starter->level_no, c.level);
        EXPECT_EQ(starter->player_no, 2);
        EXPECT_EQ(text("/StartPanel/passengers"), "3");
        EXPECT_EQ(text("/StartPanel/bags"), "1");
        EXPECT_EQ(text("/StartPanel/time"), "75");
        EXPECT_FLOAT_EQ(time_left(), 75);
        EXPECT_FALSE(shown("/UI/ingame_panel/GameTime"));
        EXPECT_FALSE(shown("/CallPanel"));
        EXPECT_FALSE(shown("/Banner"));
        // The bus stands at the level's start.
        ASSERT_TRUE(bus());
        // The -10 is the z of the "Start" object in the level template.
        EXPECT_FLOAT_EQ(bus()->position().z, -10);
        frames(1);
        EXPECT_FALSE(shown("/Music/m0"));
        EXPECT_FALSE(shown("/Music/m1"));
        EXPECT_TRUE(shown("/Music/m2"));
        EXPECT_FALSE(GameManager1::is_sound_playing);
        // Only the parking scene keeps the traffic hidden; it also opens no stop.
        bool parking = std::string(c.scene) == "Parking";
        EXPECT_EQ(shown("/Traffic"), !parking);
        EXPECT_EQ(shown("/Level/S0"), !parking);
    }
}

// Tests both ends of the level range. Each make() builds a new engine, so the three parts do not
// affect each other.
TEST_F(StartUp, LevelSixteenIsBuiltAndSeventeenReturnsToTheMenu) {
    LevelOptions o;
    o.level = 16;
    make(o);
    EXPECT_TRUE(find("/Level"));
    // The level and the bus are missing at once, but the change to the menu needs a frame to take
    // effect.
    o.level = 17;
    make(o);
    EXPECT_FALSE(find("/Level"));
    EXPECT_FALSE(bus());
    frames(1);
    EXPECT_EQ(eng_->scene_name(), "Menu");
    // A broken saved level (below 1) plays level 1, so the player is never left without a bus.
    o.level = -2;
    make(o);
    EXPECT_TRUE(find("/Level"));
    EXPECT_TRUE(bus());
    // One frame was enough to reach the menu above, so two frames here show that no such change is
    // waiting.
    frames(2);
    EXPECT_EQ(eng_->scene_name(), "Career");
}

// The second car record, which is not selected, becomes the current one. The level must still be
// built; only the bus stays away.
TEST_F(StartUp, ABusWhoseRecordIsNotSelectedIsNotPlaced) {
    LevelOptions o;
    o.bus_selected = false;
    make(o);
    EXPECT_TRUE(find("/Level"));
    EXPECT_FALSE(bus());
}

// Time is stopped first, so the scale of 1 afterwards can only come from the play button. The
// banner gets its text in the frame after it is shown, hence the extra frame before reading it.
TEST_F(StartUp, PlayStartsTheCountdownShowsTheBannerAndRunsTheClock) {
    make();
    eng_->set_time_scale(0);
    play();
    EXPECT_FALSE(shown("/StartPanel"));
    EXPECT_FLOAT_EQ(eng_->time_scale(), 1);
    EXPECT_TRUE(shown("/UI/ingame_panel/GameTime"));
    EXPECT_TRUE(shown("/Banner"));
    EXPECT_FALSE(shown("/CallPanel"));
    EXPECT_TRUE(GameManager1::is_sound_playing);
    EXPECT_TRUE(GameManager1::is_start_game);
    frames(1);
    EXPECT_EQ(text("/Banner"), "Level 3");
}

// The first frame lets the start steps switch the fade off. Five frames then move the animation on
// by 0.5 s, so a normalized time of 0 at the end proves a rewind and not an animation that never
// ran.
TEST_F(StartUp, FadeAndCompleteFadeSwitchTheScreenAndRewindIt) {
    make();
    frames(1);
    auto* starter = GameStarter::instance.get();
    auto* image = find("/Fade")->get_component<engine::Image>();
    auto* anim = find("/Fade")->get_component<engine::Animator>();
    EXPECT_FALSE(image->enabled());
    starter->fade();
    EXPECT_TRUE(image->enabled());
    EXPECT_TRUE(anim->enabled());
    frames(5);
    starter->completefade();
    EXPECT_FALSE(image->enabled());
    EXPECT_FALSE(anim->enabled());
    EXPECT_EQ(anim->current_state(), "fadeScreen");
    EXPECT_FLOAT_EQ(anim->normalized_time(), 0);
}

class Countdown : public CareerScene {};

// The level lasts 2 s: 0.9 s leaves 1.1, shown as 1, and ten paused frames change nothing. The
// last step of 1.5 s goes past zero, where the label must read 0 and not a negative number.
TEST_F(Countdown, RunsInScaledTimeShowsWholeSecondsAndFailsOnceAtZero) {
    LevelOptions o;
    o.level_time = 2;
    make(o);
    play();
    eng_->frame(0.9);
    EXPECT_EQ(text("/UI/ingame_panel/GameTime"), "1");  // 1.1 left
    eng_->set_time_scale(0);
    frames(10);
    EXPECT_NEAR(time_left(), 1.1f, 1e-4);
    eng_->set_time_scale(1);
    eng_->frame(1.5);  // -0.4 left
    EXPECT_EQ(text("/UI/ingame_panel/GameTime"), "0");
    EXPECT_TRUE(shown("/UI/fail_panel"));
    // The driving panel that holds the countdown is hidden now; a stray frame must not fail
    // the level a second time.
    Timer::instance->countdownTimer();
    EXPECT_EQ(gameplay_events(), (std::vector<std::string>{"M1_LevelStart=3", "M1_LevelFailed=3"}));
}

// Three frames on the start panel must not use up a time that is already zero. The failure comes
// only once play() has shown the countdown.
TEST_F(Countdown, AZeroLevelTimeFailsOnTheFirstShownFrame) {
    LevelOptions o;
    o.level_time = 0;
    make(o);
    frames(3);
    EXPECT_FALSE(shown("/UI/fail_panel"));  // the countdown is hidden on the start panel
    play();
    frames(1);
    EXPECT_TRUE(shown("/UI/fail_panel"));
}

// Three frames of 0.5 s run past the level time of 1 s in every case. Mode 2 is the
// counterexample: its time runs out as well, yet the fail panel stays closed.
TEST_F(Countdown, FailsThroughTheInterfaceOfTheSavedMode) {
    struct Case {
        int mode;
        const char* gui;
        const char* scene;
        bool fails;
    };
    for (Case c : {Case{3, "snowingamegui", "Snow", true}, Case{4, "ingamegui", "Parking", true},
                   Case{2, "ingameguiPickUp", "Career", false}}) {
        SCOPED_TRACE(c.mode);
        LevelOptions o;
        o.mode = c.mode;
        o.gui = c.gui;
        o.scene = c.scene;
        o.level_time = 1;
        make(o);
        play();
        frames(3, 0.5);
        EXPECT_EQ(shown("/UI/fail_panel"), c.fails);
    }
}

class Route : public CareerScene {};

// The values of temp and passangerno may differ from run to run, so only their ranges are checked:
// two bags and three passengers.
TEST_F(Route, OpensTheFirstStopAndPlacesTheWaitingPassengersThere) {
    make();
    EXPECT_TRUE(shown("/Level/S0"));
    EXPECT_FALSE(shown("/Level/S1"));
    EXPECT_FALSE(shown("/Level/P0"));
    auto* route = LevelHandle::instance.get();
    EXPECT_EQ(route->counter, 0);
    EXPECT_TRUE(route->temp == 0 || route->temp == 1);
    EXPECT_TRUE(GameManager1::passangerno >= 0 && GameManager1::passangerno < 3);
    // The waiting group moves to the stop 0.5 s after the level is built.
    route->on_all_Passangers();
    // Four frames make 0.4 s and two more make 0.6 s. The steps stay clear of the exact 0.5 s,
    // where rounding could decide the result.
    frames(4);
    EXPECT_NE(level_part("P1")->position(), level_part("S0/Spot")->position());
    frames(2);
    EXPECT_EQ(level_part("P1")->position(), level_part("S0/Spot")->position());
    EXPECT_TRUE(shown("/Level/P1"));
}

// With a single stop, the first advance already ends the route: the counter becomes 1, the bus
// freezes and the win begins. The second advance must leave the counter at 1. The 100 frames after
// the win give a second one 10 s to turn up in the events.
TEST_F(Route, AnAdvanceAfterTheFinishOpensNothingAndDoesNotWinTwice) {
    LevelOptions o;
    o.stops = {stop("S0", "pickup", 0)};
    make(o);
    play();
    auto* route = LevelHandle::instance.get();
    route->set_all_picksupPoints();
    EXPECT_EQ(route->counter, 1);
    EXPECT_TRUE(bus_frozen());
    EXPECT_FALSE(shown("/UI/controls"));
    route->set_all_picksupPoints();
    EXPECT_EQ(route->counter, 1);
    EXPECT_FALSE(shown("/Level/S0"));
    run_until([&] { return shown("/UI/level_success"); });
    frames(100);
    EXPECT_EQ(gameplay_events(), (std::vector<std::string>{"M1_LevelStart=3", "M1_LevelWin=3"}));
}

// The time before the pause is 20 x 0.05 = 1 s, and the 50 paused frames would add 5 s if they
// counted. The tolerance of 0.11 allows for two steps of 0.05 s, the step run_until uses.
TEST_F(Route, TheWinFollowsTheLastStopAfterTheModesWait) {
    struct Case {
        int mode;
        const char* gui;
        const char* scene;
        double wait;
    };
    for (Case c :
         {Case{1, "ingameguiPickUp", "Career", 2.5}, Case{3, "snowingamegui", "Snow", 3.5}}) {
        SCOPED_TRACE(c.scene);
        LevelOptions o;
        o.mode = c.mode;
        o.gui = c.gui;
        o.scene = c.scene;
        o.stops = {stop("S0", "pickup", 0)};
        make(o);
        play();
        bus_enters("S0");
        double t0 = eng_->time();
        // Paused time does not count towards the wait.
        frames(20, 0.05);
        eng_->set_time_scale(0);
        frames(50);
        EXPECT_FALSE(shown("/UI/level_success"));
        eng_->set_time_scale(1);
        run_until([&] { return shown("/UI/level_success"); });
        EXPECT_NEAR(eng_->time() - t0, c.wait, 0.11);
    }
}

// Follows passengers from pick-up to drop-off. The tests call the trigger handlers themselves,
// except the last, which leaves that to the physics. start() ends with one frame of 0.1 s, so
// tests compare times with a value read afterwards, not with the level time.
class StopCycle : public CareerScene {
  protected:
    void start(LevelOptions o = {}) {
        make(o);
        play();
        frames(1);
    }
    bool walking(int i) const {
        return level_part("P" + std::to_string(i))
            ->get_component<engine::Animator>()
            ->get_bool("walking");
    }
    passangerMovement* walker(int i) const {
        return level_part("P" + std::to_string(i))->get_component<passangerMovement>();
    }
};

// No frame runs between the stop's trigger and the checks, so all of this has to happen inside the
// handler, and the time can be compared exactly. Each passenger is checked through a different
// field: target, target1 and target2.
TEST_F(StopCycle, PickUpFreezesTheBusAndSendsThePassengersToItsTargets) {
    start();
    float before = time_left();
    bus_enters("S0");
    EXPECT_TRUE(bus_frozen());
    EXPECT_FALSE(shown("/UI/controls"));
    EXPECT_FALSE(shown("/UI/ingame_panel/GameTime"));
    EXPECT_TRUE(find("/Fade")->get_component<engine::Image>()->enabled());
    EXPECT_FALSE(shown("/Level/S0"));
    EXPECT_TRUE(shown("/Level/S1"));
    EXPECT_EQ(LevelHandle::instance->counter, 1);
    EXPECT_EQ(walker(0)->target.get(), bus()->find_child("Target"));
    EXPECT_EQ(walker(1)->target1.get(), bus()->find_child("Target (1)"));
    EXPECT_EQ(walker(2)->target2.get(), bus()->find_child("Target (2)"));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(walking(i) && shown("/Level/P" + std::to_string(i)));
    EXPECT_FLOAT_EQ(time_left(), before);  // a pick-up adds nothing
}

// One passenger reaching the bus is enough: all three disappear and the bus is released. The
// boarded one loses its tag, which the bus's trigger goes by.
TEST_F(StopCycle, BoardingReleasesTheBusAndAddsThirtySeconds) {
    start();
    bus_enters("S0");
    float before = time_left();
    passenger_boards(1);
    EXPECT_FALSE(bus_frozen());
    EXPECT_TRUE(shown("/UI/ingame_panel/GameTime"));
    EXPECT_TRUE(shown("/UI/controls"));
    EXPECT_FLOAT_EQ(time_left(), before + 30);
    EXPECT_EQ(level_part("P1")->tag(), "Untagged");
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(shown("/Level/P" + std::to_string(i)));
    // The fade clears 2 s of real time later, even while paused.
    eng_->set_time_scale(0);
    // 19 frames make 1.9 s and two more make 2.1 s, on either side of the 2 s wait.
    frames(19);
    EXPECT_TRUE(find("/Fade")->get_component<engine::Image>()->enabled());
    frames(2);
    EXPECT_FALSE(find("/Fade")->get_component<engine::Image>()->enabled());
}

// Four stops are needed, because the call panel opens only when another pick-up follows the
// drop-off. Here the 30 seconds are added on arrival, while at a pick-up they come with the
// boarding.
TEST_F(StopCycle, DropOffSendsPassengersToTheDropAreaAndTheAreaOpensTheNextStop) {
    LevelOptions o;
    o.stops = {stop("S0", "pickup", 0), stop("S1", "dropup", 30), stop("S2", "pickup", 60),
               stop("S3", "dropup", 90)};
    start(o);
    bus_enters("S0");
    passenger_boards(0);
    float before = time_left();
    bus()->set_position({30, 0, 20});
    bus_enters("S1");
    EXPECT_TRUE(bus_frozen());
    EXPECT_FLOAT_EQ(time_left(), before + 30);
    EXPECT_EQ(level_part("P0")->position(), bus()->position());
    EXPECT_EQ(walker(0)->target.get(), level_part("S1/D0"));
    EXPECT_EQ(walker(1)->target1.get(), level_part("S1/D1"));
    EXPECT_EQ(walker(2)->target2.get(), level_part("S1/D2"));
    // 1.8 s of real time, then 1.5 s of scaled time: the call panel announces more passengers.
    frames(32);
    EXPECT_FALSE(shown("/CallPanel"));
    frames(2);
    EXPECT_TRUE(shown("/CallPanel"));
    EXPECT_EQ(level_part("P0")->tag(), "Passenger");
    passenger_reaches_area("S1", 0);
    EXPECT_FALSE(bus_frozen());
    EXPECT_TRUE(shown("/Level/S2"));
    // Walking stops and the targets are cleared together, so no passenger keeps heading for the
    // old drop positions after being moved to the next stop.
    EXPECT_FALSE(walking(1));
    EXPECT_FALSE(walker(0)->target);
    EXPECT_FALSE(walker(1)->target1);
    EXPECT_FALSE(walker(2)->target2);
    // The pick-up stop that opened has the waiting passengers.
    EXPECT_EQ(level_part("P2")->position(), level_part("S2/Spot")->position());
}

// The default route ends with this drop-off. 40 frames are 4 s, past the 3.3 s at which the panel
// would open if more passengers were waiting.
TEST_F(StopCycle, AfterTheLastDropOffTheCallPanelIsLeftAsItWas) {
    start();
    bus_enters("S0");
    passenger_boards(0);
    bus()->set_position({30, 0, 20});
    bus_enters("S1");
    frames(40);
    EXPECT_FALSE(shown("/CallPanel"));
    passenger_reaches_area("S1", 0);
    run_until([&] { return shown("/UI/level_success"); });
}

// A finish point does not need the route to be used up: S1 is still ahead. The checks at 0.4 s and
// 0.6 s enclose the wait of half a second.
TEST_F(StopCycle, AFinishPointWinsHalfASecondLaterWithStopsLeft) {
    LevelOptions o;
    o.stops = {stop("S0", "finish", 0), stop("S1", "pickup", 30)};
    start(o);
    bus_enters("S0");
    EXPECT_TRUE(bus_frozen());
    frames(4);
    EXPECT_FALSE(shown("/UI/level_success"));
    frames(2);
    EXPECT_TRUE(shown("/UI/level_success"));
}

// All three flags of this stop are false, so neither the bus nor the route may change, and the
// stop stays open.
TEST_F(StopCycle, APointWithoutAKindOnlyHidesTheCountdown) {
    LevelOptions o;
    o.stops = {stop("S0", "", 0)};
    start(o);
    bus_enters("S0");
    EXPECT_FALSE(shown("/UI/ingame_panel/GameTime"));
    EXPECT_FALSE(bus_frozen());
    EXPECT_TRUE(shown("/Level/S0"));
}

// Both handlers must check the tag before they do anything: the countdown, the bus and the route
// counter stay as they were.
TEST_F(StopCycle, OtherTagsAreIgnoredByEveryVolume) {
    start();
    engine::Object* stranger = eng_->create_object("Stranger");
    stranger->set_tag("Untagged");
    level_part("S0")->get_component<passangercontroller>()->on_trigger_enter(*stranger);
    bus()->get_component<PassengrPath>()->on_trigger_enter(*stranger);
    EXPECT_TRUE(shown("/UI/ingame_panel/GameTime"));
    EXPECT_FALSE(bus_frozen());
    EXPECT_EQ(LevelHandle::instance->counter, 0);
}

// At a pick-up the bag goes from the last passenger to the bus, and at the drop-off from the bus
// back to that passenger. Either of the two bags may be in play, so the test reads the index first
// and builds the name from it.
TEST_F(StopCycle, PackageLevelHandsTheBagOverAndBack) {
    LevelOptions o;
    o.packages = true;
    o.stops = {stop("S0", "pickup", 0), stop("S1", "dropup", 30)};
    start(o);
    int bag = LevelHandle::instance->temp;
    std::string bag_name = "Bag" + std::to_string(bag);
    // Before any stop a boarding event changes nothing.
    passenger_boards(0);
    EXPECT_EQ(level_part("P0")->tag(), "Passenger");

    bus_enters("S0");
    EXPECT_EQ(level_part("P0")->position(), level_part("S0/Spot")->position());
    EXPECT_TRUE(shown("/Level/P2/" + bag_name));  // the last passenger shown carries it
    float before = time_left();
    passenger_boards(2);
    EXPECT_TRUE(shown("/Bus/" + bag_name));
    EXPECT_FALSE(shown("/Level/P2/" + bag_name));
    // The stop drops its pickup flag once the bag is on the bus, and the passenger who brought it
    // is sent back to the spot.
    EXPECT_FALSE(level_part("S0")->get_component<passangercontroller>()->pickup);
    EXPECT_EQ(walker(2)->target.get(), level_part("S0/Spot"));
    EXPECT_FLOAT_EQ(time_left(), before + 30);
    EXPECT_TRUE(shown("/Level/P0"));  // package passengers stay in sight

    bus()->set_position({30, 0, 20});
    bus_enters("S1");
    EXPECT_EQ(level_part("P1")->position(), level_part("S1/D0")->position());
    passenger_boards(0);  // a passenger comes for the bag
    EXPECT_FALSE(shown("/Bus/" + bag_name));
    EXPECT_TRUE(shown("/Level/P2/" + bag_name));
    EXPECT_EQ(walker(2)->target.get(), level_part("S1/D0"));
    // The drop area does not close a package drop-off: the bag wait does, 3.8 s after arrival.
    passenger_reaches_area("S1", 1);
    EXPECT_EQ(LevelHandle::instance->counter, 1);
    // The wait goes on while the game is paused: 37 frames make 3.7 s, too early, and two more
    // make 3.9 s.
    eng_->set_time_scale(0);
    frames(37);
    EXPECT_EQ(LevelHandle::instance->counter, 1);
    frames(2);
    EXPECT_EQ(LevelHandle::instance->counter, 2);
    // Time has to run again here, because the wait before the win counts scaled time and run_until
    // would otherwise give up at its limit.
    eng_->set_time_scale(1);
    run_until([&] { return shown("/UI/level_success"); });
}

// The game is paused, so any movement has to come from real time. Each step covers a share of the
// remaining way, 2 x 0.1 = 0.2 here. For the frame of 5 s the share would be 10, so it has to be
// capped at 1.
TEST_F(StopCycle, PassengersWalkInRealTimeAndFaceTheirTarget) {
    start();
    bus_enters("S0");
    engine::Object* p0 = level_part("P0");
    engine::Vec3 goal = bus()->find_child("Target")->position();
    engine::Vec3 from = p0->position();
    eng_->set_time_scale(0);
    eng_->frame(0.1);  // 2 per second x 0.1 s: a fifth of the way
    engine::Vec3 expected = from + (goal - from) * 0.2f;
    EXPECT_NEAR(distance(p0->position(), expected), 0, 1e-3);
    engine::Vec3 ahead = p0->rotation().forward();
    engine::Vec3 dir = (goal - p0->position()).normalized();
    EXPECT_NEAR(ahead.x, dir.x, 1e-3);
    EXPECT_NEAR(ahead.z, dir.z, 1e-3);
    // A huge frame moves it onto the target at most, never past it.
    eng_->frame(5);
    EXPECT_NEAR(distance(p0->position(), goal), 0, 1e-3);
}

// No handler is called by hand. Placing the bus in a stop's volume has to set off the whole chain,
// which also checks that the colliders and tags in the templates fit together.
TEST_F(StopCycle, ThePhysicsTriggersDriveAPickUpABoardingAndAFinish) {
    LevelOptions o;
    o.colliders = true;
    o.stops = {stop_volume("S0", "pickup", 0), stop_volume("S1", "finish", 30)};
    start(o);
    // Ten frames are 1 s, longer than the 0.5 s after which the waiting group is moved to the
    // stop.
    frames(10);  // the passengers wait at the stop
    bus()->set_position({0, 0, 20});
    run_until([&] { return bus_frozen(); });
    EXPECT_TRUE(shown("/Level/S1"));
    // The countdown is hidden while the bus is frozen, so this value still holds when the
    // passenger boards. Only the boarding frame of 0.05 s can come off it, within the tolerance of
    // 0.06.
    float before = time_left();
    // The passengers walk to the bus; the first to reach its volume boards.
    run_until([&] { return !bus_frozen(); });
    // Boarding reports come from the physics step; the countdown runs on in that frame.
    EXPECT_NEAR(time_left(), before + 30, 0.06);
    EXPECT_FALSE(shown("/Level/P0"));
    bus()->set_position({30, 0, 20});
    run_until([&] { return shown("/UI/level_success"); });
}

}  // namespace
}  // namespace career_test
