// The engine's semantics, each on a small scene built here.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>

#include "garage/show_value.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SceneFile.h"
#include "platform/input/Input.h"
#include "platform/store/ProgressStore.h"
#include "platform/ui/Ui.h"
#include "platform/visual/Visual.h"

using namespace engine;
using nlohmann::json;

namespace {

// Probe and FrameHook append "name.step" entries here as the engine calls them, so a test can
// compare the order of steps across objects. Probe logs its life cycle but merely counts its
// frames and physics steps; FrameHook logs its frames. SetUp() empties the log before a test, and
// make() loads the scene after that, so the entries of the first creations and activations are
// already in it when the test goes on.
std::vector<std::string> g_log;

// Records every step it gets, and offers operations and routines to test with.
class Probe : public Component {
  public:
    // Fields of the different kinds the loader can fill. Scene data reaches them by the names
    // given in reflect(), and a key without such a name is reported as an unknown field.
    std::int32_t value = 0;
    float speed = 0;
    std::string label;
    // An object reference and, in peer, a component reference are both written as paths in scene
    // data: "/b" in peer becomes the Probe on that object, while a path in other becomes the
    // object itself.
    ObjRef other;
    std::vector<std::int32_t> numbers;
    CompRef<Probe> peer;
    TemplateRef spawn;
    // The Probe activated last. Deactivation does not clear it; it reads null once that Probe is
    // destroyed, or when a new Engine is built, because reflect() registers it as a global.
    static CompRef<Probe> instance;
    static std::int32_t counter;

    // Plain counters, left out of reflect() so that scene data cannot set them. Each goes up by
    // one per call, which shows a step that ran twice as well as one that never ran.
    int created = 0, activated = 0, started = 0, frames = 0, physics = 0, deactivated = 0;
    int fired = 0, routine_steps = 0;
    float step_delta = -1;  // delta_time() as the last physics step read it

    void on_create() override {
        ++created;
        g_log.push_back(object().name() + ".create");
    }
    void on_activate() override {
        ++activated;
        // Runs on every activation, not just the first, so hiding and showing an object again
        // makes its Probe the published one.
        instance = this;
        g_log.push_back(object().name() + ".activate");
    }
    void on_start() override {
        ++started;
        g_log.push_back(object().name() + ".start");
    }
    void on_frame() override { ++frames; }
    void on_physics_step() override {
        ++physics;
        // Kept in a field because delta_time() reads the frame's time again once the physics steps
        // are over, when a test gets to look.
        step_delta = engine::engine().delta_time();
    }
    void on_deactivate() override {
        ++deactivated;
        g_log.push_back(object().name() + ".deactivate");
    }
    void on_destroy() override { g_log.push_back(object().name() + ".destroy"); }

    void fire() { ++fired; }
    // Takes an integer, so a button binding must carry an integer "arg"; with value 4 and arg 3
    // the result is 7.
    void add(int n) { value += n; }
    void hide_self() { object().set_active(false); }

    // Has no end of its own: it stops when its object is deactivated. The count goes up after the
    // wait, so starting it counts nothing and the first step comes after `every` seconds of scaled
    // time.
    Routine count_scaled(double every) {
        while (true) {
            co_await wait_seconds(every);
            ++routine_steps;
        }
    }
    // As count_scaled(), but waiting on real time, so it goes on counting at time scale 0.
    Routine count_real(double every) {
        while (true) {
            co_await wait_real_seconds(every);
            ++routine_steps;
        }
    }
    // Counts one step per frame after the start: three frames give 3.
    Routine count_frames() {
        while (true) {
            co_await next_frame();
            ++routine_steps;
        }
    }

    static void bump() { ++counter; }
    // These strings are what scene data, bindings and schedule() use to reach the class, so
    // renaming one breaks the callers that spell it out. global() entries belong to the class
    // rather than an instance and are set back when a new Engine is built.
    static void reflect(ClassBuilder<Probe>& c) {
        c.field("value", &Probe::value)
            .field("speed", &Probe::speed)
            .field("label", &Probe::label)
            .field("other", &Probe::other)
            .field("numbers", &Probe::numbers)
            .field("peer", &Probe::peer)
            .field("spawn", &Probe::spawn)
            .global("instance", &Probe::instance)
            .global("counter", &Probe::counter)
            .op("fire", &Probe::fire)
            .op("add", &Probe::add)
            .op("hide_self", &Probe::hide_self)
            .global_op("bump", &Probe::bump);
    }
};
CompRef<Probe> Probe::instance;
std::int32_t Probe::counter = 0;

// Logs its frames; an action set for its object's name runs once, in its next frame.
class FrameHook : public Component {
  public:
    // Keyed by object name and static, so entries outlive the engine and the test. Actions that
    // capture a test's locals by reference must be gone before that test returns.
    static inline std::map<std::string, std::function<void()>> actions;
    void on_frame() override {
        // Logged before the action runs, so whatever the action sets off comes after this object's
        // own entry.
        g_log.push_back(object().name() + ".frame");
        if (auto it = actions.find(object().name()); it != actions.end()) {
            // Taken out and erased before the call: the action may then set a new one under the
            // same name, or change the map, without destroying the function that is running or
            // losing the new entry.
            auto action = std::move(it->second);
            actions.erase(it);
            action();
        }
    }
    static void reflect(ClassBuilder<FrameHook>&) {}
};

// Holds one engine and its store per test. A test calls make() first, since probe() and run() use
// eng_ without checking it; make() may be called again and then replaces both.
class EngineTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The registry is shared by the whole process, so a repeated run of the suite must not add
        // the classes twice. Finding Probe stands for all three registrations, which are made
        // together.
        if (!Registry::global().find("Probe")) {
            Registry::global().add<Probe>("Probe");
            Registry::global().add<FrameHook>("FrameHook");
            register_ui_classes(Registry::global());
        }
    }
    void SetUp() override { g_log.clear(); }

    // A scene of named objects, each with a Probe unless told otherwise.
    Engine& make(json objects, json templates = json::object()) {
        Content content;
        // The order of the two calls sets the build indices: "test" is 0, loaded below, and the
        // empty "other" is 1, the target of the scene switch tests.
        content.add_scene("test", {{"name", "test"}, {"objects", objects}}, true);
        content.add_scene("other", {{"name", "other"}, {"objects", json::array()}}, true);
        for (auto& [name, obj] : templates.items())
            content.add_template(name, {{"name", name}, {"object", obj}});
        // The engine was given a reference to the store, so the old engine has to go before its
        // store is replaced.
        eng_.reset();
        store_ = ProgressStore::in_memory();
        eng_ = std::make_unique<Engine>(std::move(content), *store_);
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and this
        // function has to return one.
        EXPECT_TRUE(eng_->load_scene_now(0));
        return *eng_;
    }
    // Null when the path leads nowhere or the object has no Probe. Inactive objects are found too,
    // which the tests of hidden objects depend on.
    Probe* probe(const std::string& path) {
        Object* o = eng_->scene().find(path);
        return o ? o->get_component<Probe>() : nullptr;
    }
    void run(double seconds, double fps = 60) {
        // The added 0.5 rounds to the nearest whole number of frames: 0.4 s at 60 fps is 24
        // frames, and 3.01 s is 180.6, so 181. Without it a product just under a whole number
        // would lose a frame.
        for (int i = 0; i < static_cast<int>(seconds * fps + 0.5); ++i) eng_->frame(1.0 / fps);
    }
    static json obj(const std::string& name, json extra = json::object()) {
        json o = {{"name", name}, {"components", json::array({{{"class", "Probe"}}})}};
        // Entries of `extra` replace the defaults of the same name, so passing "components" would
        // take the Probe away.
        for (auto& [k, v] : extra.items()) o[k] = v;
        return o;
    }

    std::unique_ptr<ProgressStore> store_;  // a fresh one for each engine

    // Declared after store_ and therefore destroyed before it, while the store it refers to still
    // exists.
    std::unique_ptr<Engine> eng_;
};

TEST_F(EngineTest, CreationRunsOnceActivationEveryTime) {
    make(json::array({obj("a")}));
    Probe* p = probe("/a");
    Object& o = p->object();
    o.set_active(false);
    o.set_active(true);
    o.set_active(false);
    o.set_active(true);
    EXPECT_EQ(p->created, 1);
    // One activation from loading the scene and two from the two times it is shown again.
    EXPECT_EQ(p->activated, 3);
    EXPECT_EQ(p->deactivated, 2);
}

TEST_F(EngineTest, AFrameStepSeesWhatEarlierStepsOfTheSameFrameShowedOrHid) {
    json objects = json::array();
    for (const char* name : {"A", "B", "C", "D"})
        objects.push_back(
            {{"name", name}, {"components", json::array({{{"class", "FrameHook"}}})}});
    make(objects);
    Object* b = eng_->scene().find("/B");
    Object* c = eng_->scene().find("/C");
    auto frame = [&] {
        // Emptied each time, so the copy returned holds this one frame and nothing of the load or
        // earlier frames.
        g_log.clear();
        eng_->frame(1.0 / 60);
        return g_log;
    };
    using Log = std::vector<std::string>;
    EXPECT_EQ(frame(), (Log{"A.frame", "B.frame", "C.frame", "D.frame"}));
    b->set_active(false);
    EXPECT_EQ(frame(), (Log{"A.frame", "C.frame", "D.frame"}));
    // Shown by an earlier step, B has its step in the same frame; hidden by one, C has none.
    FrameHook::actions["A"] = [&] {
        b->set_active(true);
        c->set_active(false);
    };
    // A's action ran inside this frame: B, switched on after A's step, is in, and C, switched off
    // before its turn, is out.
    EXPECT_EQ(frame(), (Log{"A.frame", "B.frame", "D.frame"}));
    // The action has been used up, so this frame shows that the new state lasts.
    EXPECT_EQ(frame(), (Log{"A.frame", "B.frame", "D.frame"}));
    // Shown by a later step, C waits for the next frame.
    FrameHook::actions["D"] = [&] { c->set_active(true); };
    // D comes after C in tree order, so C's turn has already passed when D shows it.
    EXPECT_EQ(frame(), (Log{"A.frame", "B.frame", "D.frame"}));
    EXPECT_EQ(frame(), (Log{"A.frame", "B.frame", "C.frame", "D.frame"}));
    // A component disabled and enabled again by a step before it.
    FrameHook::actions["B"] = [&] {
        auto* hook = c->get_component<FrameHook>();
        hook->set_enabled(false);
        hook->set_enabled(true);
    };
    // C appears exactly once: switching it off and on before its turn neither loses its step nor
    // doubles it.
    EXPECT_EQ(frame(), (Log{"A.frame", "B.frame", "C.frame", "D.frame"}));
    // The map is static and the actions captured this test's locals by reference, so none may be
    // left for a later test.
    FrameHook::actions.clear();
}

TEST_F(EngineTest, InactiveObjectsAreNotCreatedUntilShownAndStartPrecedesFirstFrame) {
    make(
        json::array({obj("parent", {{"active", false}, {"children", json::array({obj("kid")})}})}));
    Probe* kid = probe("/parent/kid");
    // The kid was not switched off itself, yet its parent's state holds back its creation:
    // active_self() is the object's own flag, while active_in_hierarchy() needs its ancestors
    // active as well.
    EXPECT_EQ(kid->created, 0);
    EXPECT_FALSE(kid->object().active_in_hierarchy());
    EXPECT_TRUE(kid->object().active_self());
    eng_->scene().find("/parent")->set_active(true);
    EXPECT_EQ(kid->created, 1);
    // Showing the object creates and activates it at once, but the start step waits for the next
    // frame, where it comes before the first on_frame().
    EXPECT_EQ(kid->started, 0);
    eng_->frame(1.0 / 60);
    EXPECT_EQ(kid->started, 1);
    EXPECT_EQ(kid->frames, 1);
    // Parents before children, creation before activation of each component.
    std::vector<std::string> expected = {"parent.create", "parent.activate", "kid.create",
                                         "kid.activate",  "parent.start",    "kid.start"};
    // The whole log can be compared because loading the hidden parent logged nothing. Both start
    // entries follow both activations.
    EXPECT_EQ(g_log, expected);
}

TEST_F(EngineTest, ScheduledOperationFiresWhileItsObjectIsInactiveAndDiesWithIt) {
    make(json::array({obj("a"), obj("b")}));
    Probe* a = probe("/a");
    Probe* b = probe("/b");
    a->schedule("fire", 0.5f);
    // Hiding the object ends its routines but not its scheduled operations, which go on counting
    // down.
    a->object().set_active(false);
    b->schedule("fire", 0.5f);
    eng_->destroy(&b->object());
    // 24 frames bring the clock to 0.4 s, short of the 0.5 s delay; the 12 frames after that bring
    // it to 0.6 s. The first frame also carries out the destruction of b.
    run(0.4);
    EXPECT_EQ(a->fired, 0);
    run(0.2);
    EXPECT_EQ(a->fired, 1);  // b was destroyed: its operation is cancelled, nothing crashes
    EXPECT_EQ(eng_->scheduled_count(), 0u);
}

TEST_F(EngineTest, ScheduledOperationsWaitOnScaledTime) {
    make(json::array({obj("a")}));
    Probe* a = probe("/a");
    a->schedule("fire", 1.0f);
    eng_->set_time_scale(0);
    run(5);
    EXPECT_EQ(a->fired, 0);
    eng_->set_time_scale(1);
    // 63 frames, a little over the 1 s delay, so that rounding in the sum of many 1/60 steps
    // cannot decide the result. The 5 s spent at scale 0 add nothing.
    run(1.05);
    EXPECT_EQ(a->fired, 1);
}

TEST_F(EngineTest, RoutineEndsForGoodWhenItsObjectIsDeactivated) {
    make(json::array({obj("a")}));
    Probe* a = probe("/a");
    a->start_routine(a->count_frames());
    run(3.0 / 60);
    EXPECT_EQ(a->routine_steps, 3);
    a->object().set_active(false);
    run(3.0 / 60);
    a->object().set_active(true);
    run(3.0 / 60);
    // Still 3 after nine frames: the three while hidden do not count, and showing the object again
    // does not take the routine up where it stopped.
    EXPECT_EQ(a->routine_steps, 3);
    EXPECT_EQ(eng_->routine_count(), 0u);
}

TEST_F(EngineTest, RealTimeWaitsRunAtTimeScaleZeroAndScaledOnesDoNot) {
    make(json::array({obj("real"), obj("scaled")}));
    Probe* real = probe("/real");
    Probe* scaled = probe("/scaled");
    real->start_routine(real->count_real(1.0));
    scaled->start_routine(scaled->count_scaled(1.0));
    eng_->set_time_scale(0);
    // 181 frames make about 3.017 s of real time, just past the third wait; the extra frame leaves
    // room for rounding. Scaled time has not moved.
    run(3.01);
    EXPECT_EQ(real->routine_steps, 3);
    EXPECT_EQ(scaled->routine_steps, 0);
    // 61 frames at double speed are about 2.03 s of scaled time, enough for two waits of one
    // second.
    eng_->set_time_scale(2);
    run(1.01);
    EXPECT_EQ(scaled->routine_steps, 2);
}

TEST_F(EngineTest, NoPhysicsStepsAtTimeScaleZeroAndFiftyASecondOtherwise) {
    make(json::array({obj("a")}));
    Probe* a = probe("/a");
    run(1.0);
    // Frames and physics steps run at different rates: 60 frames of 1/60 s add up to 1 s, which
    // holds 50 steps of 1/50 s.
    EXPECT_EQ(a->physics, 50);
    eng_->set_time_scale(0);
    run(1.0);
    EXPECT_EQ(a->physics, 50);
    eng_->set_time_scale(0.5f);
    run(1.0);
    // At half speed one real second is 0.5 s of scaled time, so 25 steps join the 50 already
    // counted.
    EXPECT_EQ(a->physics, 75);
    // During a step delta_time() reads the fixed step, whatever the frame's time; after, the frame.
    EXPECT_FLOAT_EQ(a->step_delta, Engine::kPhysicsStep);
    EXPECT_NEAR(eng_->delta_time(), 0.5 / 60, 1e-6);
}

TEST_F(EngineTest, FindWithTagSkipsInactiveObjects) {
    make(json::array(
        {obj("first", {{"tag", "Player"}, {"active", false}}),
         obj("holder",
             {{"active", false}, {"children", json::array({obj("inner", {{"tag", "Player"}})})}}),
         obj("second", {{"tag", "Player"}})}));
    // "first" is off itself, and "inner" is on but lies under the inactive "holder", so the third
    // candidate is the answer.
    EXPECT_EQ(eng_->find_with_tag("Player"), eng_->scene().find("/second"));
    eng_->scene().find("/holder")->set_active(true);
    // With its parent shown, "inner" comes before "second" in tree order, and the earliest match
    // wins.
    EXPECT_EQ(eng_->find_with_tag("Player"), eng_->scene().find("/holder/inner"));
    EXPECT_EQ(eng_->find_with_tag("Nobody"), nullptr);
}

// Lookups are remembered between frames; every change that could change an answer shows.
TEST_F(EngineTest, FindWithTagFollowsEveryChangeOfTheTree) {
    make(json::array({obj("a", {{"children", json::array({obj("a1")})}}),
                      obj("h", {{"children", json::array({obj("b", {{"tag", "Player"}})})}}),
                      obj("c")}));
    Scene& sc = eng_->scene();
    Object *a = sc.find("/a"), *a1 = sc.find("/a/a1"), *b = sc.find("/h/b"), *c = sc.find("/c");
    EXPECT_EQ(eng_->find_with_tag("Player"), b);
    // Asking for a tag nobody has yet makes the engine remember an empty answer, which must be
    // dropped when a1 takes the tag below.
    EXPECT_EQ(eng_->find_with_tag("AI"), nullptr);
    a1->set_tag("Player");  // earlier in tree order
    EXPECT_EQ(eng_->find_with_tag("Player"), a1);
    a->set_active(false);  // hides its child
    EXPECT_EQ(eng_->find_with_tag("Player"), b);
    a->set_active(true);
    a1->set_tag("AI");
    EXPECT_EQ(eng_->find_with_tag("Player"), b);
    EXPECT_EQ(eng_->find_with_tag("AI"), a1);
    c->set_tag("Player");
    // c now has the tag too, but b under h still comes earlier, so a new match further on changes
    // nothing.
    EXPECT_EQ(eng_->find_with_tag("Player"), b);
    b->set_parent(c);  // from one parent to another, now after c in tree order
    // b has become a child of c, and a parent comes before its children, so c is the answer
    // although b kept its tag.
    EXPECT_EQ(eng_->find_with_tag("Player"), c);
    // Placed under a, which is first in the tree, so once tagged it comes before c although it was
    // made last.
    Object* made = eng_->create_object("made", a);
    made->set_tag("Player");
    EXPECT_EQ(eng_->find_with_tag("Player"), made);
    eng_->destroy(made);
    eng_->destroy(c);
    // destroy() takes effect at the end of a frame, so the lookups can change only after one has
    // run.
    run(1.0 / 60);
    EXPECT_EQ(eng_->find_with_tag("Player"), nullptr);  // b went with c
    EXPECT_EQ(eng_->find_with_tag("AI"), a1);
}

// The objects with a class of component are kept between asks: every change of the tree or of
// the components shows, and a list handed out stays where it is while other classes are asked for.
TEST_F(EngineTest, ObjectsWithAClassFollowTheTreeAndStayPut) {
    make(json::array(
        {obj("a"), obj("b", {{"children", json::array({obj("b1")})}}), {{"name", "bare"}}}));
    Scene& sc = eng_->scene();
    Object *a = sc.find("/a"), *b1 = sc.find("/b/b1"), *bare = sc.find("/bare");
    // Held by reference through the requests for other classes below, to show that keeping more
    // lists does not move this one.
    const std::vector<Object*>& probes = sc.objects_with<Probe>();
    EXPECT_EQ(probes, (std::vector<Object*>{a, sc.find("/b"), b1}));
    // These requests come between two for Probe, so each class needs a list of its own, an empty
    // one included.
    EXPECT_TRUE(sc.objects_with<Canvas>().empty());
    EXPECT_TRUE(sc.objects_with<Button>().empty());
    EXPECT_TRUE(sc.objects_with<Image>().empty());
    EXPECT_TRUE(sc.objects_with<Text>().empty());
    EXPECT_TRUE(sc.objects_with<Mask>().empty());
    EXPECT_EQ(&sc.objects_with<Probe>(), &probes);
    EXPECT_EQ(probes.size(), 3u);
    b1->set_parent(bare);  // now after a and b in tree order, still listed
    // "bare" had no component and was missing from the list; now it belongs between b and its new
    // child b1, not at the end.
    bare->add_component<Probe>();
    EXPECT_EQ(sc.objects_with<Probe>(), (std::vector<Object*>{a, sc.find("/b"), bare, b1}));
    // The object stays until the frame ends, so the list is asked for again after one frame.
    eng_->destroy(a);
    run(1.0 / 60);
    EXPECT_EQ(sc.objects_with<Probe>(), (std::vector<Object*>{sc.find("/b"), bare, b1}));
}

// World poses are remembered until the object or an ancestor moves.
TEST_F(EngineTest, WorldPosesFollowEveryMoveAbove) {
    make(json::array(
        {obj("root", {{"children",
                       json::array({obj(
                           "mid", {{"position", {0, 0, 1}},
                                   {"children",
                                    json::array({obj("leaf", {{"position", {0, 0, 1}}})})}})})}}),
         obj("other", {{"position", {0, 5, 0}}})}));
    Scene& sc = eng_->scene();
    Object *root = sc.find("/root"), *mid = sc.find("/root/mid"), *leaf = sc.find("/root/mid/leaf");
    auto near = [](Vec3 a, Vec3 b) { return distance(a, b) < 1e-4f; };
    EXPECT_TRUE(near(leaf->position(), {0, 0, 2}));  // the leaf asked first, the middle not
    // A reader that keeps the world version knows whether anything moved since it looked.
    std::uint64_t seen = leaf->world_version();
    EXPECT_TRUE(near(leaf->position(), {0, 0, 2}));
    EXPECT_EQ(leaf->world_version(), seen);  // reading moves nothing
    root->set_local_position({10, 0, 0});
    EXPECT_NE(leaf->world_version(), seen);
    EXPECT_TRUE(near(leaf->position(), {10, 0, 2}));
    EXPECT_TRUE(near(mid->position(), {10, 0, 1}));
    // The root's scale stretches what lies below it and not its own position: the leaf's two
    // offsets of 1 become 2 * (1 + 1) = 4 along z, and x stays 10.
    root->set_local_scale({2, 2, 2});
    EXPECT_TRUE(near(leaf->position(), {10, 0, 4}));
    // A quarter turn about Y carries +z to +x, so the 4 units along z become 4 along x: 10 + 4 =
    // 14, with z back at 0.
    root->set_rotation(Quat::euler({0, 90, 0}));
    EXPECT_TRUE(near(leaf->position(), {14, 0, 0}));
    Quat turned = leaf->rotation();
    EXPECT_NEAR(std::fabs(dot(turned.rotate({0, 0, 1}), {1, 0, 0})), 1, 1e-4);
    mid->set_position({0, 0, 0});
    EXPECT_TRUE(near(leaf->position(), {2, 0, 0}));  // one unit, doubled by the root's scale
    seen = leaf->world_version();
    mid->set_parent(sc.find("/other"));  // keeps its world pose; the root's scale is gone
    EXPECT_NE(leaf->world_version(), seen);
    EXPECT_TRUE(near(mid->position(), {0, 0, 0}));
    // The mid keeps its turn, so the leaf still lies along +x, but at its plain distance of 1,
    // since "other" has scale 1.
    EXPECT_TRUE(near(leaf->position(), {1, 0, 0}));
    // "other" goes from y 5 to y 6, so the mid and the leaf each rise by the difference of 1.
    sc.find("/other")->set_local_position({0, 6, 0});
    EXPECT_TRUE(near(mid->position(), {0, 1, 0}));
    EXPECT_TRUE(near(leaf->position(), {1, 1, 0}));
}

// A deep chain of turned, unevenly scaled objects places points as taking every step of the
// chain in turn does, after moves anywhere along it.
TEST_F(EngineTest, DeepScaledTurnedChainPlacesPointsAsItsSteps) {
    make(json::array());
    std::vector<Object*> chain;
    // Builds a single line of seven objects, each the child of the one before. Position, turn and
    // scale differ at each level, so a step taken in the wrong order or left out shows in the
    // result.
    for (int i = 0; i < 7; ++i) {
        Object* o =
            eng_->create_object("o" + std::to_string(i), chain.empty() ? nullptr : chain.back());
        o->set_local_position({1.5f - i, 0.25f * i, 2.0f + i});
        o->set_local_rotation(Quat::euler({10.0f * i, 35.0f - 9 * i, 5.0f + 20 * i}));
        o->set_local_scale({1 + 0.1f * i, 0.8f + 0.05f * i, i % 2 ? 1.25f : 0.9f});
        chain.push_back(o);
    }
    // Takes a point in the space of chain[at] to the world, one object at a time up to the root:
    // scale, then turn, then move. With uneven scales another order gives another place. It serves
    // as the plain reference for transform_point().
    auto by_steps = [&](size_t at, Vec3 p) {
        for (Object* o = chain[at]; o; o = o->parent()) {
            Vec3 s = o->local_scale();
            p = o->local_rotation().rotate({p.x * s.x, p.y * s.y, p.z * s.z}) + o->local_position();
        }
        return p;
    };
    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        const Vec3 probe{0.7f, -1.3f, 2.1f};
        for (size_t i = 0; i < chain.size(); ++i) {
            Vec3 want = by_steps(i, probe), got = chain[i]->transform_point(probe);
            // The tolerance grows with the distance from the origin, as the rounding error of
            // floats does.
            EXPECT_LT(distance(want, got), 1e-4f * (1 + want.length())) << "object " << i;
            // An object's position is given in its parent's space, so the walk begins one level
            // up; the root has no parent and its local position is already its world position.
            Vec3 origin =
                i ? by_steps(i - 1, chain[i]->local_position()) : chain[0]->local_position();
            EXPECT_LT(distance(chain[i]->position(), origin), 1e-4f * (1 + origin.length()));
        }
    };
    check("as built");
    chain[3]->set_local_rotation(Quat::euler({0, 120, 40}));
    check("a middle object turned");
    chain[0]->set_local_scale({2, 0.5f, 3});
    chain[5]->set_local_position({-4, 1, 0});
    check("the root scaled and a deep object moved");
    chain[6]->set_parent(chain[2]);  // keeps its world position
    // Drops objects 3, 4 and 5, which are no longer above the leaf. What remains is 0, 1, 2 and 6,
    // again each the child of its predecessor, which check() needs when it starts at i - 1.
    chain.erase(chain.begin() + 3, chain.begin() + 6);
    check("the leaf moved up the chain");
}

// Objects under untransformed parents (the city's groups of cars and people) are placed by
// shortcuts: what they read back is, to the bit, what undoing and taking every step of the
// chain gives, zeros of either sign included, and what hangs below them follows.
TEST_F(EngineTest, PosesUnderUntransformedParentsAreTheChainsToTheBit) {
    make(json::array());
    Object* root = eng_->create_object("root");
    Object* mid = eng_->create_object("mid", root);
    Object* mover = eng_->create_object("mover", mid);
    Object* rider = eng_->create_object("rider", mover);
    rider->set_local_position({0.5f, 1, -0.25f});
    // One level of the chain: scale, turn, move, with the operations in this order because the
    // results are compared bit by bit and float rounding depends on it.
    auto step = [](const Object& o, Vec3 p) {
        Vec3 s = o.local_scale();
        return o.local_rotation().rotate({p.x * s.x, p.y * s.y, p.z * s.z}) + o.local_position();
    };
    auto by_steps = [&](const Object* o, Vec3 p) {
        for (; o; o = o->parent()) p = step(*o, p);
        return p;
    };
    // Compares the stored bits because == takes 0 and -0 for equal. The copy relies on Vec3 being
    // three packed 32-bit floats.
    auto bits = [](Vec3 v) {
        std::array<std::uint32_t, 3> out;
        std::memcpy(out.data(), &v, sizeof v);
        return out;
    };
    // Zeros of both signs in different places, a value close to zero and ordinary ones, since
    // signs of zero and tiny values are lost first when a step is skipped or added.
    const Vec3 worlds[] = {
        {3.5f, 0, -2}, {-0.0f, 1, 0}, {0, -0.0f, -0.0f}, {1e-30f, -7, 0.1f}, {-12, 0, 0.3f}};
    const Quat turn = Quat::euler({0, -35, 0});  // a turn with -0 in it
    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        for (Object* o : {mid, mover}) {
            for (const Vec3& w : worlds) {
                o->set_position(w);
                o->set_rotation(turn);
                const Object* p = o->parent();
                // The expected local position, by undoing the parent's steps in reverse: take off
                // its position, turn back, then divide by its scale, which must not be zero.
                Vec3 rel = p->rotation().inverse().rotate(w - p->position());
                const Vec3 s = p->world_scale();
                rel = {rel.x / s.x, rel.y / s.y, rel.z / s.z};
                EXPECT_EQ(bits(o->local_position()), bits(rel)) << o->name();
                EXPECT_EQ(bits(o->position()), bits(by_steps(p, rel))) << o->name();
                // Normalized before it is multiplied by the parent's rotation again; leaving that
                // out could change the last bits, and memcmp would see it.
                Quat want = p->rotation() * (p->rotation().inverse() * turn).normalized();
                Quat got = o->rotation();
                EXPECT_EQ(std::memcmp(&want, &got, sizeof want), 0) << o->name();
                Vec3 ride = by_steps(rider->parent(), rider->local_position());
                // The rider is set once and follows its parents, so it is held to a tolerance and
                // not to the exact bits.
                EXPECT_LT(distance(rider->position(), ride), 1e-5f * (1 + ride.length()));
            }
        }
    };
    check("every parent untransformed");
    root->set_local_position({0, 2, 0});
    check("the root moved");
    // Back to the origin before the turn is tried, so that each case changes one thing about the
    // root or the middle.
    root->set_local_position({});
    root->set_local_rotation(Quat::euler({0, 30, 0}));
    check("the root turned");
    root->set_local_rotation({});
    mid->set_local_scale({1, 2, 1});
    check("the middle stretched");
    mid->set_local_scale({1, 1, 1});
    // Runs the first case again after the moves, turns and scales, so a parent's earlier state
    // that was remembered too long would show.
    check("all untransformed again");
}

// A kept lookup finds a component added after it first looked, and keeps the first one found.
TEST_F(EngineTest, KeptComponentLookupSeesComponentsAddedLater) {
    make(json::array());
    Object* o = eng_->create_object("o");
    FrameHook* self = o->add_component<FrameHook>();
    KeptComponent<Probe> kept;
    // Asked twice, so that the second call meets whatever the first one kept; a miss must not be
    // remembered for good.
    EXPECT_EQ(kept.of(*self), nullptr);
    EXPECT_EQ(kept.of(*self), nullptr);
    Probe* first = o->add_component<Probe>();
    EXPECT_EQ(kept.of(*self), first);
    o->add_component<Probe>();
    // A second Probe on the same object does not displace the first, in agreement with
    // get_component().
    EXPECT_EQ(kept.of(*self), first);
    EXPECT_EQ(o->get_component<Probe>(), first);
}

TEST_F(EngineTest, SlotsKeepTheLatestPublisherAndReadAbsentOnceDestroyed) {
    make(json::array({obj("a"), obj("b", {{"active", false}})}));
    // b is inactive and has not been activated, so a is the only Probe that has published itself.
    EXPECT_EQ(Probe::instance.get(), probe("/a"));
    eng_->scene().find("/b")->set_active(true);
    Probe* b = probe("/b");
    EXPECT_EQ(Probe::instance.get(), b);
    eng_->destroy(&b->object());
    EXPECT_EQ(Probe::instance.get(), b);  // destruction happens at the end of the frame
    eng_->frame(1.0 / 60);
    EXPECT_EQ(Probe::instance.get(), nullptr);
    EXPECT_TRUE(Probe::instance.dangling());
    // A scene switch destroys everything; the slot reads absent, it never dangles.
    eng_->scene().find("/a")->set_active(false);
    eng_->scene().find("/a")->set_active(true);
    ASSERT_NE(Probe::instance.get(), nullptr);
    // The switch takes place at the end of the next frame and destroys a along with its scene.
    eng_->load_scene(1);
    eng_->frame(1.0 / 60);
    EXPECT_EQ(eng_->scene_name(), "other");
    EXPECT_EQ(Probe::instance.get(), nullptr);
}

TEST_F(EngineTest, DestructionRunsStepsAtTheEndOfTheFrameOrAfterADelay) {
    make(json::array({obj("a"), obj("b")}));
    ObjRef a(eng_->scene().find("/a"));
    ObjRef b(eng_->scene().find("/b"));
    eng_->destroy(a.get(), 1.0f);
    eng_->destroy(b.get());
    EXPECT_TRUE(b);  // still there until the frame ends
    eng_->frame(1.0 / 60);
    EXPECT_FALSE(b);
    EXPECT_TRUE(a);
    // With the frame above this makes 61 frames, just past the delay of 1 s.
    run(1.0);
    EXPECT_FALSE(a);
    auto deact = std::find(g_log.begin(), g_log.end(), "b.deactivate");
    auto dest = std::find(g_log.begin(), g_log.end(), "b.destroy");
    EXPECT_LT(deact, dest);
}

TEST_F(EngineTest, HeldBackgroundLoadIsNeverDoneAndSwitchesOnceAllowed) {
    make(json::array({obj("a")}));
    eng_->set_simulated_load_time(1.0);
    auto load = eng_->load_scene_async(1);
    // Five seconds are far more than the loading time of 1 s, so this flag alone holds the switch
    // back.
    load->allow_activation = false;
    run(5);
    EXPECT_FALSE(load->done());
    EXPECT_EQ(eng_->scene_name(), "test");
    load->allow_activation = true;
    eng_->frame(1.0 / 60);
    EXPECT_TRUE(load->done());
    EXPECT_EQ(eng_->scene_name(), "other");
    EXPECT_EQ(eng_->scene_build_index(), 1);
}

// A scene that asks for another scene while it is being activated gets it at the next frame's end.
TEST_F(EngineTest, ASceneSwitchAskedForDuringActivationIsKept) {
    struct Bouncer : Component {
        // Runs in the middle of the switch to "bounce", so the request must survive the end of
        // that switch instead of being cleared with the one being carried out.
        void on_activate() override { Engine::current().load_scene(0); }
        static void reflect(ClassBuilder<Bouncer>&) {}
    };
    if (!Registry::global().find("Bouncer")) Registry::global().add<Bouncer>("Bouncer");
    Content content;
    content.add_scene("first", {{"name", "first"}, {"objects", json::array()}}, true);
    content.add_scene(
        "bounce",
        {{"name", "bounce"},
         {"objects",
          json::array({{{"name", "b"}, {"components", json::array({{{"class", "Bouncer"}}})}}})}},
        true);
    auto eng_store = ProgressStore::in_memory();
    Engine eng(std::move(content), *eng_store);
    eng.load_scene_now(0);
    auto load = eng.load_scene_async(1);
    // With no simulated loading time the first frame ends in "bounce", whose activation asks for
    // scene 0; the second frame ends in "first".
    eng.frame(1.0 / 60);
    EXPECT_EQ(eng.scene_name(), "bounce");
    eng.frame(1.0 / 60);
    EXPECT_EQ(eng.scene_name(), "first");
}

TEST_F(EngineTest, BackgroundLoadWaitsOutItsLoadingTime) {
    make(json::array({obj("a")}));
    eng_->set_simulated_load_time(1.0);
    auto load = eng_->load_scene_async(1);
    // 54 frames reach 0.9 s of the 1 s loading time; 12 more reach 1.1 s.
    run(0.9);
    EXPECT_FALSE(load->done());
    run(0.2);
    EXPECT_TRUE(load->done());
}

TEST_F(EngineTest, InstancedTemplateRunsItsStepsAndSitsUnderItsParent) {
    json bus = obj("bus", {{"position", {1, 0, 0}},
                           {"children", json::array({obj("wheel", {{"position", {0, 0, 2}}})})}});
    // A path inside a template starts at the template's own root. In a copy it must lead to the
    // copy's wheel, although the copy sits under the depot.
    bus["components"][0]["other"] = "/bus/wheel";
    make(json::array({obj("depot", {{"position", {10, 0, 0}}, {"rotation", {0, 90, 0}}})}),
         {{"bus", bus}});
    Object* depot = eng_->scene().find("/depot");
    // The position and rotation are world values even with a parent: the copy stands at z 5 and
    // looks along z although the depot is turned by 90 degrees, which puts the wheel at z 5 + 2 =
    // 7.
    Object* copy = eng_->instantiate(TemplateRef{"bus"}, {0, 0, 5}, Quat{}, depot);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->parent(), depot);
    Probe* p = copy->get_component<Probe>();
    EXPECT_EQ(p->created, 1);
    EXPECT_EQ(p->other.get(), copy->find_child("wheel"));
    EXPECT_NEAR(copy->position().z, 5, 1e-4);
    // The child follows its parent's rotation: 2 m ahead of an unrotated bus.
    Vec3 w = copy->find_child("wheel")->position();
    EXPECT_NEAR(w.z, 7, 1e-4);
    EXPECT_EQ(eng_->instantiate(TemplateRef{"no_such"}), nullptr);
    // Under an inactive parent a copy is made but not created until the parent is shown.
    depot->set_active(false);
    Object* hidden = eng_->instantiate(TemplateRef{"bus"}, {0, 0, 0}, Quat{}, depot);
    EXPECT_EQ(hidden->get_component<Probe>()->created, 0);
    depot->set_active(true);
    EXPECT_EQ(hidden->get_component<Probe>()->created, 1);
}

TEST_F(EngineTest, WorldPositionsFollowTheHierarchy) {
    make(json::array(
        {obj("root", {{"position", {10, 0, 0}},
                      {"rotation", {0, 90, 0}},
                      {"children", json::array({obj("kid", {{"position", {0, 0, 1}}})})}})}));
    Object* kid = eng_->scene().find("/root/kid");
    Vec3 p = kid->position();
    EXPECT_NEAR(p.x, 11, 1e-4);  // +90 degrees about Y turns forward (z) into +x
    EXPECT_NEAR(p.z, 0, 1e-4);
    // Seen from the root at {10, 0, 0} the point is 3 behind along z; undoing the quarter turn
    // carries -z to +x, which gives a local x of 3.
    kid->set_position({10, 0, -3});
    EXPECT_NEAR(kid->local_position().z, 0, 1e-4);
    EXPECT_NEAR(kid->local_position().x, 3, 1e-4);
}

TEST_F(EngineTest, RandomRangeIsHalfOpenAndRepeatsWithTheSeed) {
    make(json::array());
    std::vector<int> first;
    eng_->seed(7);
    for (int i = 0; i < 200; ++i) first.push_back(eng_->random_range(2, 5));
    for (int v : first) {
        EXPECT_GE(v, 2);
        EXPECT_LT(v, 5);
    }
    // The highest value allowed does come up. With three equally likely values, 200 draws would
    // practically never miss one.
    EXPECT_NE(std::find(first.begin(), first.end(), 4), first.end());
    eng_->seed(7);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(eng_->random_range(2, 5), first[i]);
    // An empty range gives its lower bound.
    EXPECT_EQ(eng_->random_range(3, 3), 3);
}

TEST_F(EngineTest, SceneDataFillsFieldsAndBindingsCallOperations) {
    json a = obj("a");
    // Merged into the Probe entry that obj() made, so its "class" stays. A leading slash starts a
    // path at the scene's root; "../b" starts at this object and goes up to its sibling.
    a["components"][0].update({{"value", 4},
                               {"speed", 2.5},
                               {"label", "hi"},
                               {"numbers", {1, 2, 3}},
                               {"peer", "/b"},
                               {"other", "../b"}});
    json button = {
        {"name", "button"},
        {"components",
         json::array(
             {{{"class", "Button"},
               {"on_click",
                json::array(
                    {{{"target", "/a"}, {"class", "Probe"}, {"op", "add"}, {"arg", 3}}})}}})}};
    make(json::array({a, obj("b"), button}));
    Probe* p = probe("/a");
    EXPECT_EQ(p->value, 4);
    EXPECT_FLOAT_EQ(p->speed, 2.5f);
    EXPECT_EQ(p->label, "hi");
    EXPECT_EQ(p->numbers, (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(p->peer.get(), probe("/b"));
    EXPECT_EQ(p->other.get(), eng_->scene().find("/b"));
    auto* b = eng_->scene().find("/button")->get_component<Button>();
    // click() tells whether the press was accepted. The binding adds its 3 to the loaded 4, and
    // once the button is not pressable the bound operation does not run.
    EXPECT_TRUE(b->click());
    EXPECT_EQ(p->value, 7);
    b->set_pressable(false);
    EXPECT_FALSE(b->click());
    EXPECT_EQ(p->value, 7);
}

TEST_F(EngineTest, MainCameraAnswersClickWhenItCan) {
    make(json::array({obj("cam", {{"tag", "MainCamera"}})}));
    Probe* cam = probe("/cam");
    // The result is how many answered: 0 stands for a camera without that operation as well as for
    // no active camera, and neither is an error.
    EXPECT_EQ(eng_->send_to_main_camera("fire"), 1);
    EXPECT_EQ(cam->fired, 1);
    EXPECT_EQ(eng_->send_to_main_camera("Click"), 0);  // nothing answers: nothing happens
    cam->object().set_active(false);
    EXPECT_EQ(eng_->send_to_main_camera("fire"), 0);
}

TEST_F(EngineTest, ValidatorReportsEveryKindOfBadReference) {
    Content content;
    json bad = json::array(
        {{{"name", "a"},
          {"components",
           json::array(
               {{{"class", "Probe"},
                 {"value", "four"},          // wrong type
                 {"speed", 1},               // an integer where a float goes: fine
                 {"nonsense", 1},            // unknown field
                 {"other", "/missing"},      // unresolved reference
                 {"spawn", "no_template"}},  // unknown template
                {{"class", "NoSuchClass"}},  // unknown class
                {{"class", "Button"},
                 {"on_click", json::array({{{"target", "/a"}, {"class", "Probe"}, {"op", "nope"}},
                                           {{"target", "/a"},
                                            {"class", "Probe"},
                                            {"op", "add"},
                                            {"arg", "text"}}})}}})}}});
    content.add_scene("broken", {{"name", "broken"}, {"objects", bad}}, true);
    auto errors = validate_content(content, Registry::global());
    std::string all;
    for (auto& e : errors) all += format_error(e) + "\n";
    // Four come from the first Probe (value, nonsense, other, spawn), one from the unknown class
    // and two from the bindings. A bad entry does not stop the check of the rest.
    EXPECT_EQ(errors.size(), 7u) << all;
    for (const char* needle : {"Probe.value: expected an integer", "unknown field \"nonsense\"",
                               "no object at \"/missing\"", "no template named \"no_template\"",
                               "unknown class \"NoSuchClass\"", "has no operation \"nope\"",
                               "takes an integer, given text"})
        EXPECT_NE(all.find(needle), std::string::npos) << needle << "\n" << all;
}

TEST_F(EngineTest, ABrokenSceneKeepsTheCurrentOne) {
    Content content;
    content.add_scene("good", {{"name", "good"}, {"objects", json::array({obj("a")})}}, true);
    auto eng_store = ProgressStore::in_memory();
    Engine eng(std::move(content), *eng_store);
    ASSERT_TRUE(eng.load_scene_now(0));
    // Index 5 is past the end of a one-scene list. Failure is told by the return value, and the
    // scene already loaded stays.
    EXPECT_FALSE(eng.load_scene_now(5));
    EXPECT_FALSE(eng.load_scene_now("nowhere"));
    EXPECT_EQ(eng.scene_name(), "good");
}

TEST_F(EngineTest, OwnedSystemsRideTheLoopAndOutliveTheScene) {
    struct Counter : System {
        int* steps;
        int* alive;
        // `alive` counts instances built and not yet destroyed. Both pointers lead to the test's
        // locals, which must outlive the engine that owns the system.
        Counter(int* s, int* a) : steps(s), alive(a) { ++*alive; }
        ~Counter() override { --*alive; }
        void physics_step(float) override { ++*steps; }
    };
    int steps = 0, alive = 0;
    {
        make(json::array({obj("a")}));
        eng_->own_system(std::make_unique<Counter>(&steps, &alive));
        EXPECT_NE(eng_->find_system<Counter>(), nullptr);
        run(1.0);
        EXPECT_EQ(steps, 50);
        eng_.reset();
    }
    // Destroying the engine destroyed the system it owned, and exactly once: a missed one would
    // leave 1.
    EXPECT_EQ(alive, 0);
}

TEST_F(EngineTest, ComponentEnabledFlagGatesStepsButNotCreation) {
    json a = obj("a");
    a["components"][0]["enabled"] = false;
    make(json::array({a}));
    Probe* p = probe("/a");
    // A component that is off in the data is still created with its object; activation, start and
    // frames wait for set_enabled(true).
    EXPECT_EQ(p->created, 1);
    EXPECT_EQ(p->activated, 0);
    run(0.1);
    EXPECT_EQ(p->frames, 0);
    p->set_enabled(true);
    run(0.1);
    EXPECT_EQ(p->activated, 1);
    EXPECT_EQ(p->started, 1);
    EXPECT_GT(p->frames, 0);
}

}  // namespace

namespace {

// Malformed scene data of every shape is reported, never a crash, and what can be built is built.
TEST_F(EngineTest, MalformedSceneDataIsReportedNotFatal) {
    struct Case {
        json objects;
        const char* message;
    };
    // Each message is a part of the full error text, so the place named in front of it is free to
    // vary. For the integer field, 1e12 is refused as a float although it is whole, while
    // 5000000000 is an integer but above the 32-bit maximum of 2147483647.
    const Case cases[] = {
        {json::object(), "objects must be a list"},
        {json::array({42}), "an object must be"},
        {json::array({{{"tag", "x"}}}), "an object without a name"},
        {json::array({{{"name", "a"}, {"position", {1, 2}}}}), "position must be [x, y, z]"},
        {json::array({{{"name", "a"}, {"rotation", "north"}}}), "rotation must be"},
        {json::array({{{"name", "a"}, {"active", 1}}}), "active must be true or false"},
        {json::array({{{"name", "a"}, {"components", json::array({"Probe"})}}}),
         "a component needs"},
        {json::array({{{"name", "a"}, {"components", {{"class", "Probe"}}}}}),
         "components must be a list"},
        {json::array({{{"name", "a"}, {"children", "b"}}}), "children must be a list"},
        {json::array({{{"name", "a"}, {"colour", "red"}}}), "unknown object entry"},
        {json::array({{{"name", "a"},
                       {"components", json::array({{{"class", "Probe"}, {"value", 1e12}}})}}}),
         "expected an integer"},
        {json::array(
             {{{"name", "a"},
               {"components", json::array({{{"class", "Probe"}, {"value", 5000000000}}})}}}),
         "out of the 32-bit range"},
        {json::array(
             {{{"name", "a"},
               {"components", json::array({{{"class", "Probe"}, {"numbers", {1, "x"}}}})}}}),
         "numbers[1]: expected an integer"},
        {json::array(
             {{{"name", "a"},
               {"components", json::array({{{"class", "Button"},
                                            {"on_click", json::array({{{"op", "x"}}})}}})}}}),
         "a binding needs"},
    };
    for (const Case& c : cases) {
        Content content;
        content.add_scene("bad", {{"name", "bad"}, {"objects", c.objects}}, true);
        // Done before the content is moved into the engine below.
        auto errors = validate_content(content, Registry::global());
        std::string all;
        for (auto& e : errors) all += format_error(e) + "\n";
        EXPECT_NE(all.find(c.message), std::string::npos) << c.objects.dump() << "\n" << all;
        auto eng_store = ProgressStore::in_memory();
        Engine eng(std::move(content), *eng_store);
        // Wrong entries do not make the load fail. That differs from a file that cannot be parsed,
        // where load_scene_now() returns false.
        EXPECT_TRUE(eng.load_scene_now(0));  // loads what it can
    }
}

TEST_F(EngineTest, FilesThatAreNotJsonAreReportedByTheValidator) {
    namespace fs = std::filesystem;
    // The process id keeps test runs going on at the same time out of each other's folder.
    fs::path root = fs::temp_directory_path() / ("zorvane-content-" + std::to_string(::getpid()));
    fs::create_directories(root / "scenes");
    fs::create_directories(root / "templates");
    // Each temporary stream closes at the end of its statement, so the files are complete before
    // Content reads them. The list names a good scene, one cut short and one without a file.
    std::ofstream(root / "scenes" / "manifest.json") << R"({"build": ["good", "torn", "gone"]})";
    std::ofstream(root / "scenes" / "good.json") << R"({"name": "good", "objects": []})";
    std::ofstream(root / "scenes" / "torn.json") << R"({"name": "torn", "objects": [)";
    std::ofstream(root / "templates" / "junk.json") << "\x01\x02 not json";
    Content content(root);
    auto errors = validate_content(content, Registry::global());
    std::string all;
    for (auto& e : errors) all += format_error(e) + "\n";
    EXPECT_NE(all.find("torn.json: /: not valid JSON"), std::string::npos) << all;
    EXPECT_NE(all.find("gone.json: /: missing or unreadable"), std::string::npos) << all;
    EXPECT_NE(all.find("junk.json: /: not valid JSON"), std::string::npos) << all;
    // One each for the torn and the absent scene and one for the template, which no manifest lists
    // but which is found in its folder.
    EXPECT_EQ(errors.size(), 3u) << all;
    auto eng_store = ProgressStore::in_memory();
    Engine eng{Content(root), *eng_store};
    EXPECT_TRUE(eng.load_scene_now(0));
    // Index 1 is the torn file; the load fails and "good" stays the current scene.
    EXPECT_FALSE(eng.load_scene_now(1));
    EXPECT_EQ(eng.scene_name(), "good");
    fs::remove_all(root);
}

TEST_F(EngineTest, ANewEngineStartsEveryClassWideValueAfresh) {
    Engine& first = make(json::array({obj("a")}));
    Probe::instance = probe("/a");
    Probe::counter = 7;
    Input::of(first).touch_begin(0, {1, 2, 0});
    auto second_store = ProgressStore::in_memory();
    Engine second{Content(), *second_store};
    // Building the second engine was enough to set the registered globals back, before it loaded
    // any scene, and even though the first engine still lives.
    EXPECT_EQ(Probe::counter, 0);
    EXPECT_EQ(Probe::instance.get(), nullptr);
    // Each engine keeps its own input.
    EXPECT_EQ(Input::of(first).touch_count(), 1);
    EXPECT_EQ(Input::of(second).touch_count(), 0);
}

TEST(EnumFieldTest, NamesLoadAndNumbersOnlyWhereTheTypeAllowsThem) {
    std::vector<LoadError> errors;
    LoadContext ctx;
    ctx.errors = &errors;
    const TypeOps* material = type_of<Material>();
    Material m = Material::matte;
    material->load(json("glossy"), &m, ctx);
    EXPECT_EQ(m, Material::glossy);
    EXPECT_EQ(material->to_text(&m), "glossy");
    // An unknown name and a number are both refused: each adds an error and leaves m as it was.
    material->load(json("shiny"), &m, ctx);
    material->load(json(2), &m, ctx);  // a number is not a material
    EXPECT_EQ(m, Material::glossy);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].message.find("matte, glossy or emissive"), std::string::npos);
    EXPECT_TRUE(material->assign(&m, Value::text("emissive")));
    // Read as a number, a value is its place in the order matte, glossy, emissive, counted from 0.
    EXPECT_EQ(material->read(&m).i, 2);
    // assign() refuses by returning false and adds nothing to the error list, which is why the
    // count is still 2 at the end.
    EXPECT_FALSE(material->assign(&m, Value::integer(7)));

    // The coin display keeps any 32-bit number, named or not.
    const TypeOps* values = type_of<show_value::Values>();
    show_value::Values v = show_value::Coins;
    values->load(json("Airstrike"), &v, ctx);
    EXPECT_EQ(v, show_value::Airstrike);
    values->load(json(5), &v, ctx);
    EXPECT_EQ(values->to_text(&v), "5");
    // 2 to the power of 40 does not fit in 32 bits, the one limit left for a type that accepts
    // unnamed numbers.
    EXPECT_FALSE(values->assign(&v, Value::integer(1LL << 40)));
    EXPECT_EQ(errors.size(), 2u);
}

// Content that is not a folder on disk (a phone's packaged assets): files by path, folders listed.
class PackedSource : public MemorySource {
  public:
    // The prefix shows up in error texts, which proves that the place named there comes from the
    // source and not from a disk path.
    std::string describe(const std::string& path) const override { return "pack:" + path; }
};

TEST_F(EngineTest, ContentIsReadThroughItsSource) {
    auto pack = std::make_shared<PackedSource>();
    pack->files = {
        {"scenes/manifest.json", R"({"build": ["first", "second"]})"},
        {"scenes/first.json", R"({"name": "first", "objects": [{"name": "a"}]})"},
        {"test_scenes/extra.json", R"({"name": "extra", "objects": []})"},
        {"templates/crate.json", R"({"name": "crate", "object": {"name": "crate"}})"},
        {"templates/readme.txt", "not a template"},
    };
    Content content(pack);
    EXPECT_EQ(content.build_scenes(), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(content.test_scenes(), std::vector<std::string>{"extra"});
    // The text file in the same folder is passed over, and names are given without folder or
    // extension.
    EXPECT_EQ(content.templates(), std::vector<std::string>{"crate"});
    EXPECT_TRUE(content.has_template("crate"));
    // A scene file does exist at that path, but a template name must not lead out of the templates
    // folder.
    EXPECT_FALSE(content.has_template("../scenes/first"));
    auto errors = validate_content(content, Registry::global());
    ASSERT_EQ(errors.size(), 1u);
    // rfind() with position 0 can match at the start alone, so this asks whether the text begins
    // with the pack path.
    EXPECT_EQ(format_error(errors[0]).rfind("pack:scenes/second.json", 0), 0u)
        << format_error(errors[0]);
    auto eng_store = ProgressStore::in_memory();
    Engine eng(std::move(content), *eng_store);
    ASSERT_TRUE(eng.load_scene_now("first"));
    EXPECT_NE(eng.scene().find("/a"), nullptr);
    // Not in the build list and so without an index there, but it can be loaded by name.
    EXPECT_TRUE(eng.load_scene_now("extra"));
    EXPECT_NE(eng.instantiate(TemplateRef{"crate"}), nullptr);
    // Index 1 is "second", which the manifest lists but the pack does not hold.
    EXPECT_FALSE(eng.load_scene_now(1));
}

}  // namespace
