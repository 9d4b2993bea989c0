// The renderer-neutral data models: animation controllers, images, audio sources, touches.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/anim/Animator.h"
#include "platform/audio/Audio.h"
#include "platform/input/Input.h"
#include "platform/store/ProgressStore.h"
#include "platform/ui/Ui.h"

using namespace engine;
using nlohmann::json;

namespace {

// Holds one engine and the store it was built on. Members are destroyed in reverse order of
// declaration, so the store must stay declared before the engine to outlive it.
class PlatformTest : public ::testing::Test {
  protected:
    // The registry is global and outlives the suite, so the check keeps a repeated run in the same
    // process from registering the classes twice.
    static void SetUpTestSuite() {
        if (!Registry::global().find("Animator")) {
            register_ui_classes(Registry::global());
            register_anim_classes(Registry::global());
            register_audio_classes(Registry::global());
        }
    }
    // Builds a fresh engine around a single scene and loads it at once, so a test can look objects
    // up without running a frame. Calling it again destroys the previous engine, and pointers into
    // its scene with it.
    Engine& make(json objects) {
        Content content;
        content.add_scene("s", {{"name", "s"}, {"objects", objects}}, true);
        // The old engine goes first, since replacing the store would destroy the one that engine
        // was given.
        eng_.reset();
        store_ = ProgressStore::in_memory();
        eng_ = std::make_unique<Engine>(std::move(content), *store_);
        eng_->load_scene_now(0);
        return *eng_;
    }
    std::unique_ptr<ProgressStore> store_;  // a fresh one for each engine
    std::unique_ptr<Engine> eng_;
};

// A door that starts in "shut", the first state, and has one way out: to "open" when "back" is
// true. The trigger "go" is declared, but no transition uses it until a test adds one.
json animated(bool active) {
    return {
        {"name", "door"},
        {"active", active},
        {"components",
         json::array(
             {{{"class", "Animator"},
               {"states", json::array({{{"name", "shut"}, {"duration", 1}},
                                       {{"name", "open"}, {"duration", 0.5}}})},
               {"parameters", json::array({{{"name", "back"}, {"value", false}},
                                           {{"name", "go"}, {"trigger", true}}})},
               {"transitions",
                json::array(
                    {{{"from", "shut"}, {"to", "open"}, {"param", "back"}, {"when", true}}})}}})}};
}

TEST_F(PlatformTest, AnimatorFollowsItsParametersAndResets) {
    make(json::array({animated(true)}));
    auto* a = eng_->scene().find("/door")->get_component<Animator>();
    EXPECT_EQ(a->current_state(), "shut");
    a->set_bool("back", true);
    // Setting the parameter takes the transition inside the call; no frame has run.
    EXPECT_EQ(a->current_state(), "open");
    a->play("shut", 0.5f);
    // "back" is still true here, so play does not itself look for a transition to take, or the
    // state would be "open" again.
    EXPECT_EQ(a->current_state(), "shut");
    EXPECT_NEAR(a->normalized_time(), 0.5f, 1e-5);
    a->reset();
    EXPECT_FALSE(a->get_bool("back"));
    EXPECT_EQ(a->current_state(), "shut");
    // Undeclared parameters are remembered, not dropped.
    a->set_bool("active", true);
    EXPECT_TRUE(a->get_bool("active"));
}

TEST_F(PlatformTest, AnimatorKeepsWhatWasSetBeforeItsFirstActivation) {
    // The door is inactive at load, so the values are set before the animator has ever started.
    // Its first activation must not put the declared default, false, back over them.
    make(json::array({animated(false)}));
    Object* door = eng_->scene().find("/door");
    auto* a = door->get_component<Animator>();
    a->set_bool("back", true);
    a->set_bool("active", true);
    door->set_active(true);
    EXPECT_TRUE(a->get_bool("back"));
    EXPECT_TRUE(a->get_bool("active"));
}

TEST_F(PlatformTest, AnimatorStartsOverWhenShownAgain) {
    make(json::array({animated(true)}));
    Object* door = eng_->scene().find("/door");
    auto* a = door->get_component<Animator>();
    a->set_bool("back", true);
    // The state name alone cannot show a restart, so the count of entries is compared as well.
    int entries = a->state_entries();
    door->set_active(false);
    door->set_active(true);
    EXPECT_FALSE(a->get_bool("back"));
    EXPECT_EQ(a->current_state(), "shut");
    EXPECT_GT(a->state_entries(), entries);
}

// A controller that found nothing to take looks again once anything its transitions read
// changes: a parameter, the state, or a transition edited in place from outside.
TEST_F(PlatformTest, AnimatorLooksAgainWhenWhatItsTransitionsReadChanges) {
    make(json::array({animated(true)}));
    auto* a = eng_->scene().find("/door")->get_component<Animator>();
    // With "back" false nothing can be taken, and these frames let the animator settle before the
    // edit.
    eng_->frame(1.0 / 60);
    eng_->frame(1.0 / 60);
    EXPECT_EQ(a->current_state(), "shut");
    // "back" is still false, so the condition now holds without any parameter changing; the note
    // on the next line tells the animator to look again.
    a->transitions[0].when = false;  // edited in place, as a script's `set` does
    a->note_field_written();
    eng_->frame(1.0 / 60);
    EXPECT_EQ(a->current_state(), "open");
    a->transitions.push_back({"open", "shut", "go", true});
    a->set_trigger("go");
    // One call takes one step: "back" being false already allows "shut" to "open" again, but that
    // waits for the next frame.
    EXPECT_EQ(a->current_state(), "shut");
    EXPECT_FALSE(a->get_bool("go"));  // taken, so used up
    eng_->frame(1.0 / 60);
    EXPECT_EQ(a->current_state(), "open");  // from the new state the first one holds again
}

TEST_F(PlatformTest, ImageFillIsClampedFromDataAndCode) {
    make(
        json::array({{{"name", "bar"},
                      {"components", json::array({{{"class", "Image"}, {"fill_amount", 1.7}}})}}}));
    auto* img = eng_->scene().find("/bar")->get_component<Image>();
    EXPECT_FLOAT_EQ(img->fill(), 1.0f);
    img->set_fill(-0.2f);
    EXPECT_FLOAT_EQ(img->fill(), 0.0f);
    img->set_fill(0.4f);
    EXPECT_FLOAT_EQ(img->fill(), 0.4f);
}

TEST_F(PlatformTest, AudioSourcePlaysWhileActiveAndCountsOneShots) {
    make(json::array({{{"name", "music"},
                       {"components", json::array({{{"class", "AudioSource"},
                                                    {"clip", "theme"},
                                                    {"play_on_awake", true}}})}}}));
    Object* o = eng_->scene().find("/music");
    auto* src = o->get_component<AudioSource>();
    EXPECT_TRUE(src->is_playing());
    o->set_active(false);
    EXPECT_FALSE(src->is_playing());
    o->set_active(true);
    EXPECT_TRUE(src->is_playing());
    // One start came from loading the scene and one from switching the object back on.
    EXPECT_EQ(src->plays, 2);
    src->play_one_shot("click");
    src->play_one_shot("");
    EXPECT_EQ(src->one_shots, 1);
    EXPECT_TRUE(src->is_playing());  // a one-shot does not stop what plays
    src->set_volume(1.3f);
    EXPECT_FLOAT_EQ(src->effective_volume(), 1.0f);
}

TEST(InputTest, FirstTouchGoesThroughItsPhases) {
    // The engine is given a reference to the store, so the store is declared first and destroyed
    // last.
    auto eng_store = ProgressStore::in_memory();
    Engine eng{Content(), *eng_store};
    Input& in = Input::get();
    EXPECT_EQ(&in, &Input::of(eng));
    in.touch_begin(0, {10, 20, 0});
    EXPECT_EQ(in.touch_count(), 1);
    EXPECT_EQ(in.touch().phase, TouchPhase::began);
    // Ending the frame turns a touch that just began into a resting one, and a later move starts
    // from there: x goes from 10 to 15, a delta of 5.
    in.end_frame();
    EXPECT_EQ(in.touch().phase, TouchPhase::stationary);
    in.touch_move(0, {15, 20, 0});
    EXPECT_EQ(in.touch().phase, TouchPhase::moved);
    EXPECT_FLOAT_EQ(in.touch().delta.x, 5);
    in.end_frame();
    in.touch_end(0, {15, 20, 0});
    // A finished touch stays readable as ended until the frame closes, and only then leaves the
    // count.
    EXPECT_EQ(in.touch().phase, TouchPhase::ended);
    in.end_frame();
    EXPECT_EQ(in.touch_count(), 0);
}

}  // namespace
