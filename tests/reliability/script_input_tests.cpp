// Hostile automation script lines: each fails with a clear message (or is a blank line) and
// returns at once; none crashes, hangs or reads past what it was given.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "app/Game.h"
#include "app/Script.h"
#include "platform/anim/Animator.h"

namespace fs = std::filesystem;

namespace {

// Each test gets its own Game with a new, empty data directory and one ScriptRunner. Variables
// made with let and the loaded scene carry over from one execute call to the next within a test,
// but not between tests.
class ScriptInput : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so it needs a writable string, and
        // dir_ is taken from that string only after the call.
        std::string pattern = (fs::temp_directory_path() / "zorvane-input-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        GameOptions options;
        options.content_dir = default_content_dir();
        options.data_dir = dir_;
        game_ = std::make_unique<Game>(options);
        runner_ = std::make_unique<ScriptRunner>(*game_, out_, err_);
    }
    void TearDown() override {
        // The runner was built on *game_ and must go first. The directory goes last, once the game
        // that was given it as data_dir is gone.
        runner_.reset();
        game_.reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    fs::path dir_;
    std::ostringstream out_, err_;
    std::unique_ptr<Game> game_;
    std::unique_ptr<ScriptRunner> runner_;
};

TEST_F(ScriptInput, HostileLinesFailClearlyAndAtOnce) {
    struct Case {
        std::string line;
        std::string error;  // a part of the message; empty: the line is blank and passes
    };
    const std::string long_name(300, 'a');
    // The $ lines depend on the variables set below: $big is the largest 64-bit signed integer, so
    // adding 1 must be refused rather than wrap. 2147483648 is one more than a 32-bit int holds,
    // and 1e400 is beyond a double.
    const Case cases[] = {
        {"\f", ""},
        {"\v", ""},
        {" \f\v\t ", ""},
        {"$blank", "nothing is left of the line"},
        {"let y $big+1", "out of the integer range"},
        {"let y $one+99999999999999999999", "out of the integer range"},
        {"let y $one-99999999999999999999", "out of the integer range"},
        {"frames 1e18", "frames needs a whole number"},
        {"frames -1", "frames needs a whole number"},
        {"frames 216001", "frames needs a whole number"},
        {"run 2147483648", "between 0 and 3600"},
        {"run nan", "run needs seconds"},
        {"run 1e400", "run needs seconds"},
        {"brake 2147483648", "between 0 and 3600"},
        {"drive 1 0 1e18", "between 0 and 3600"},
        {"autopilot play 1e18", "between 0 and 3600"},
        {"scene " + long_name, "could not be loaded"},
        {"scene 99999999999", "could not be loaded"},
        {"scene -1", "could not be loaded"},
        {"seed -1", "seed needs a whole number"},
        {"seed 1e30", "seed needs a whole number"},
        {"touch begin 1e300 0", "screen pixels"},
        {"expect exists /#-1 true", "expected true, actual: false"},
        {"expect exists /#abc true", "expected true, actual: false"},
        {"expect field /#-1 none", "bad root index"},
        {"expect exists /Canvas[99999999999999999999] true", "expected true, actual: false"},
    };
    // execute returns an empty string on success. These are ASSERTs because the cases would fail
    // for the wrong reason if the scene or a variable were missing.
    ASSERT_EQ(runner_->execute("scene menu"), "");
    ASSERT_EQ(runner_->execute("let blank \"\""), "");
    ASSERT_EQ(runner_->execute("let big 9223372036854775807"), "");
    ASSERT_EQ(runner_->execute("let one 1"), "");
    // Taken after the scene is loaded, so the comparison at the end covers the cases alone.
    const double start = game_->engine().time();
    // All cases go through the same runner, so a refused line must also leave it able to take the
    // next one.
    for (const Case& c : cases) {
        const std::string error = runner_->execute(c.line);
        if (c.error.empty())
            EXPECT_EQ(error, "") << c.line;
        else
            EXPECT_NE(error.find(c.error), std::string::npos) << c.line << " -> " << error;
    }
    // None of them ran the game.
    EXPECT_EQ(game_->engine().time(), start);
    // The refused scene lines must not have unloaded the scene that was there.
    EXPECT_EQ(game_->engine().scene_name(), "menu");
}

TEST_F(ScriptInput, ValuesAtTheEdgeOfTheirRangesStillWork) {
    ASSERT_EQ(runner_->execute("scene menu"), "");
    // One below the 64-bit maximum, so $x+1 lands exactly on 9223372036854775807 and must be
    // accepted.
    EXPECT_EQ(runner_->execute("let x 9223372036854775806"), "");
    EXPECT_EQ(runner_->execute("pref set edge string $x+1"), "");
    EXPECT_EQ(game_->store().get_string("edge"), "9223372036854775807");
    // Counted from here, so the check does not depend on how many frames have already run.
    const auto frames = game_->engine().frame_count();
    EXPECT_EQ(runner_->execute("frames 3"), "");
    EXPECT_EQ(game_->engine().frame_count(), frames + 3);
    EXPECT_EQ(runner_->execute("run 0.5"), "");
}

// A field a script writes in place reaches a component that keeps what it worked out from its
// fields: the controller takes the transition its edit opens.
TEST_F(ScriptInput, AFieldSetInPlaceReachesTheComponent) {
    ASSERT_EQ(runner_->execute("scene script_basics"), "");
    ASSERT_EQ(runner_->execute("show /Canvas/hidden/deep"), "");
    // The controller is given frames to settle in idle, so that the later change of state can only
    // come after the edit.
    ASSERT_EQ(runner_->execute("frames 2"), "");
    engine::Object* deep = game_->engine().scene().find("/Canvas/hidden/deep");
    ASSERT_NE(deep, nullptr);
    auto* anim = deep->get_component<engine::Animator>();
    ASSERT_NE(anim, nullptr);
    EXPECT_EQ(anim->current_state(), "idle");
    // Writing the condition must be enough on its own: the next frame has to leave idle without
    // the scene or the component being loaded again.
    EXPECT_EQ(runner_->execute("set /Canvas/hidden/deep:Animator.transitions[0].when false"), "");
    EXPECT_EQ(runner_->execute("frames 1"), "");
    EXPECT_EQ(anim->current_state(), "open");
}

}  // namespace
