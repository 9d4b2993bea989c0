// The window's input as a player gives it: real SDL events (keys, the mouse, typed text, window
// sizes) and a virtual gamepad go through SDL's queue into the window build's input step of the
// real game, and the tests check what the player would see. Needs a display (the CTest runs it
// under Xvfb as desktop.input).
#include <gtest/gtest.h>
#include <unistd.h>

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "app/Game.h"
#include "app/Script.h"
#include "app/desktop/DesktopRun.h"
#include "platform/input/Input.h"
#include "platform/render/DesktopPlatform.h"
#include "platform/ui/Ui.h"
#include "platform/ui/UiInput.h"
#include "platform/ui/UiLayout.h"
#include "platform/vehicle/Vehicle.h"

using namespace engine;

namespace {

// Small, so that drawing each frame in a software GL driver costs little.
constexpr int kWidth = 640, kHeight = 360;

class DesktopInput : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { register_all_classes(); }

    void SetUp() override {
        if (!SDL_getenv("DISPLAY")) GTEST_SKIP() << "no display";
        // Without a window manager the window may never get the focus; a player's gamepad
        // counts only while it has it.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        GameOptions options;
        options.content_dir = ZORVANE_CONTENT_DIR;
        data_dir_ = ::testing::TempDir() + "zorvane-desktop-input-" + std::to_string(::getpid());
        std::filesystem::remove_all(data_dir_);
        options.data_dir = data_dir_;
        game_ = std::make_unique<Game>(options);
        render::WindowOptions w;
        w.width = kWidth;
        w.height = kHeight;
        w.vsync = false;
        w.font_dir = options.content_dir / "fonts";
        w.sound_names = options.content_dir / "sounds.json";
        platform_ = std::make_unique<render::DesktopPlatform>(w);
        platform_->attach(game_->engine());
        runner_ = std::make_unique<ScriptRunner>(*game_, out_, err_);
    }

    void TearDown() override {
        while (!pads_.empty()) unplug_gamepad();
        runner_.reset();
        platform_.reset();
        game_.reset();
        std::filesystem::remove_all(data_dir_);
    }

    // Runs script lines; the first that fails stops the test.
    void script(const std::vector<std::string>& lines) {
        for (const std::string& line : lines) ASSERT_EQ(runner_->execute(line), "") << line;
    }
    std::string read(const std::string& what) { return runner_->execute("print " + what); }
    void frames(int n = 1) { ASSERT_EQ(runner_->execute("frames " + std::to_string(n)), ""); }
    Scene& scene() { return game_->engine().scene(); }

    Uint32 window_id() { return SDL_GetWindowID(platform_->window()); }

    void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    void key_event(Uint32 type, SDL_Keycode sym, SDL_Scancode code, Uint16 mod = KMOD_NONE) {
        SDL_Event e{};
        e.type = type;
        e.key.windowID = window_id();
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = sym;
        e.key.keysym.scancode = code;
        e.key.keysym.mod = mod;
        push(e);
    }
    void key(SDL_Keycode sym, SDL_Scancode code, Uint16 mod = KMOD_NONE) {
        key_event(SDL_KEYDOWN, sym, code, mod);
        key_event(SDL_KEYUP, sym, code, mod);
    }
    void window_focus(bool gained) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = window_id();
        e.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
        push(e);
    }
    // A finger of a touch screen, at a share of the window from the top-left.
    void finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        e.tfinger.windowID = window_id();
        push(e);
    }
    // The mouse, in window pixels from the top-left.
    void mouse_button(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        e.button.windowID = window_id();
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = x;
        e.button.y = y;
        push(e);
    }
    void mouse_move(int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = window_id();
        e.motion.state = SDL_BUTTON_LMASK;
        e.motion.x = x;
        e.motion.y = y;
        push(e);
    }
    void type_text(const char* text) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = window_id();
        SDL_strlcpy(e.text.text, text, sizeof(e.text.text));
        push(e);
    }

    // The centre of a shown element in window pixels from the top-left, at the window's size.
    SDL_Point centre(const std::string& path, int width = kWidth, int height = kHeight) {
        auto items = ui::layout_ui(scene(), width, height);
        const ui::UiItem* it = ui::item_of(items, scene().find(path));
        EXPECT_NE(it, nullptr) << path << " is not shown";
        if (!it) return {-1, -1};
        ui::Rect r = it->shown();
        return {static_cast<int>(r.x + r.w / 2), static_cast<int>(height - (r.y + r.h / 2))};
    }
    void click(const std::string& path) {
        SDL_Point p = centre(path);
        mouse_move(p.x, p.y);
        mouse_button(SDL_MOUSEBUTTONDOWN, p.x, p.y);
        mouse_button(SDL_MOUSEBUTTONUP, p.x, p.y);
        frames();
    }

    // Whether the player has a way on from what is on screen: a button that a tap at its centre
    // presses, or one that the back key presses.
    bool way_out() {
        auto items = ui::layout_ui(scene(), kWidth, kHeight);
        if (ui::back_button(items)) return true;
        for (const ui::UiItem& it : items) {
            if (!it.object->get_component<Button>()) continue;
            ui::Rect r = it.shown();
            if (r.w > 0 && r.h > 0 &&
                ui::button_at(items, r.x + r.w / 2, r.y + r.h / 2) == it.object)
                return true;
        }
        return false;
    }

    // A virtual gamepad with every standard button and axis, plugged into SDL like a real one.
    // The buttons and axes below act on the one plugged last.
    void plug_gamepad() {
        SDL_VirtualJoystickDesc d{};
        d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        d.naxes = SDL_CONTROLLER_AXIS_MAX;
        d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        d.name = "test pad";
        int index = SDL_JoystickAttachVirtualEx(&d);
        ASSERT_GE(index, 0) << SDL_GetError();
        SDL_Joystick* pad = SDL_JoystickOpen(index);
        ASSERT_NE(pad, nullptr) << SDL_GetError();
        pads_.push_back(pad);
        pad_axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0);
        pad_axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
        frames();  // the window hears of it and opens it
    }
    void unplug_gamepad(size_t which = 0) {
        SDL_Joystick* pad = pads_.at(which);
        SDL_JoystickID id = SDL_JoystickInstanceID(pad);
        SDL_JoystickClose(pad);
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
        pads_.erase(pads_.begin() + static_cast<long>(which));
    }
    // A virtual gamepad's standard mapping numbers its buttons and axes as SDL's enums do.
    void pad_button(SDL_GameControllerButton b, bool down) {
        ASSERT_EQ(SDL_JoystickSetVirtualButton(pads_.back(), b, down ? 1 : 0), 0);
    }
    // A stick from -1 to 1; a trigger from 0 (at rest) to 1, which a device reports over the
    // whole range of an axis.
    void pad_axis(SDL_GameControllerAxis a, float share) {
        bool trigger =
            a == SDL_CONTROLLER_AXIS_TRIGGERLEFT || a == SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
        float raw = trigger ? -32768 + share * 65535 : share * 32767;
        ASSERT_EQ(SDL_JoystickSetVirtualAxis(pads_.back(), a, static_cast<Sint16>(raw)), 0);
    }
    void pad_press(SDL_GameControllerButton b) {
        pad_button(b, true);
        frames();
        pad_button(b, false);
    }

    // What the name entry holds, as a script reads it.
    std::string entry_text() {
        std::string value = read("text /Canvas/UserNamePanel/entry");
        std::string out = out_.str();
        out_.str("");
        const std::string head = "text /Canvas/UserNamePanel/entry = ";
        EXPECT_EQ(value, "");
        return out.rfind(head, 0) == 0 ? out.substr(head.size(), out.size() - head.size() - 1)
                                       : out;
    }

    VehicleController& bus() {
        Object* o = game_->engine().find_with_tag("Player");
        EXPECT_NE(o, nullptr) << "no player bus";
        return *o->get_component<VehicleController>();
    }

    std::filesystem::path data_dir_;
    std::ostringstream out_, err_;
    std::unique_ptr<Game> game_;
    std::unique_ptr<render::DesktopPlatform> platform_;
    std::unique_ptr<ScriptRunner> runner_;
    std::vector<SDL_Joystick*> pads_;
};

// The player's ways of saying "back".
enum class Back { escape, phone_back, pad_back, pad_b };
const Back kBackInputs[] = {Back::escape, Back::phone_back, Back::pad_back, Back::pad_b};
const char* name_of(Back b) {
    switch (b) {
        case Back::escape:
            return "Esc";
        case Back::phone_back:
            return "the phone's back key";
        case Back::pad_back:
            return "the gamepad's Back";
        case Back::pad_b:
            return "the gamepad's B";
    }
    return "?";
}

const std::vector<std::string> kMenu = {"pref set openusername_Panel int 1", "scene menu",
                                        "frames 1"};
const std::vector<std::string> kCareer = {"pref set mode int 1",
                                          "pref set level_no int 1",
                                          "pref set coins int 100",
                                          "pref set openusername_Panel int 1",
                                          "scene career",
                                          "frames 1",
                                          "press /Start/StartPanel/play",
                                          "run 1"};

struct BackCase {
    const char* screen;
    std::vector<std::string> start;  // the script that brings it up
    std::vector<std::string> more;   // after kMenu or kCareer
    std::vector<std::string> then;   // after one back press: what the player sees
};

std::vector<BackCase> back_cases() {
    return {
        {"settings",
         kMenu,
         {"press /Canvas/main_panel/settings", "run 0.3"},
         {"run 1.5", "expect dialogs none", "expect panels /Canvas/main_panel"}},
        {"controls page",
         kMenu,
         {"press /Canvas/main_panel/settings", "run 0.3", "press /Canvas/setting_panel/controls",
          "run 1.5"},
         {"run 1.5", "expect dialogs none", "expect panels /Canvas/main_panel"}},
        {"name panel",
         kMenu,
         {"press /Canvas/main_panel/profile"},
         {"expect dialogs none", "expect panels /Canvas/main_panel"}},
        {"exit dialog",
         kMenu,
         {"press /Canvas/main_panel/exit"},
         {"expect dialogs none", "expect panels /Canvas/main_panel", "expect quit false"}},
        {"store", kMenu, {"press /Canvas/main_panel/shop"}, {"expect panels /Canvas/main_panel"}},
        {"coin packs",
         kMenu,
         {"press /Canvas/main_panel/shop", "press /Canvas/StorePanel/pages/coins/coin_packs"},
         {"run 0.6", "expect panels /Canvas/StorePanel"}},
        {"garage",
         kMenu,
         {"press /Canvas/main_panel/garage"},
         {"expect panels /Canvas/main_panel"}},
        {"store from the garage",
         kMenu,
         {"press /Canvas/main_panel/garage", "press /Canvas/top_bar/coins"},
         {"expect panels /Canvas/garage_panel"}},
        {"vehicle list",
         kMenu,
         {"press /Canvas/main_panel/play"},
         {"expect panels /Canvas/main_panel"}},
        {"mode panel",
         kMenu,
         {"press /Canvas/main_panel/play", "press /Canvas/weapon_panel/next"},
         {"expect panels /Canvas/weapon_panel"}},
        {"career grid",
         kMenu,
         {"press /Canvas/main_panel/play", "press /Canvas/weapon_panel/next",
          "press /Canvas/mode_Panel/modes/mode_1/unselected", "run 0.6"},
         {"expect panels /Canvas/mode_Panel"}},
        {"pause",
         kCareer,
         {"press /UI/ingame_panel/pause"},
         {"expect panels none", "expect timescale 1"}},
        {"control scheme page",
         kCareer,
         {"press /UI/ingame_panel/pause", "press /UI/pause_panel/controls"},
         {"expect panels /UI/pause_panel"}},
        {"failure panel",
         kCareer,
         {"call ingameguiPickUp fail_game", "frames 2"},
         {"run 5 until scene menu"}},
        {"revive offer",
         kCareer,
         {"call ingameguiPickUp fail_game", "frames 2", "press /UI/fail_panel/revive"},
         {"expect panels /UI/fail_panel"}},
        // Next, not Home: it pays the level and opens the next.
        {"success panel",
         kCareer,
         {"call ingameguiPickUp Win_game", "frames 2"},
         {"expect pref coins 250", "expect pref level_no 2"}},
    };
}

class DesktopInputBack : public DesktopInput {
  protected:
    void press_back(Back b) {
        switch (b) {
            case Back::escape:
                key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
                break;
            case Back::phone_back:
                key(SDLK_AC_BACK, SDL_SCANCODE_AC_BACK);
                break;
            case Back::pad_back:
                pad_press(SDL_CONTROLLER_BUTTON_BACK);
                break;
            case Back::pad_b:
                pad_press(SDL_CONTROLLER_BUTTON_B);
                break;
        }
        frames(2);
    }
};

TEST_F(DesktopInputBack, EveryBackInputDoesEachScreensBackAction) {
    plug_gamepad();
    for (const BackCase& c : back_cases()) {
        for (Back b : kBackInputs) {
            SCOPED_TRACE(std::string(c.screen) + " with " + name_of(b));
            script(c.start);
            script(c.more);
            ASSERT_TRUE(way_out());
            press_back(b);
            script(c.then);
            EXPECT_TRUE(way_out()) << "nothing on screen can be pressed";
            if (HasFatalFailure()) return;
        }
    }
}

// While the bus is driven, Esc and the phone's and gamepad's Back pause the level; B is the horn
// there and pauses nothing. Under a panel it is back again (the pause panel's resume) and does
// not sound the horn.
TEST_F(DesktopInputBack, WhileDrivingBSoundsTheHornAndTheBackKeysPause) {
    plug_gamepad();
    for (Back b : kBackInputs) {
        SCOPED_TRACE(name_of(b));
        script(kCareer);
        script({"expect panels none", "let horns sound horn_0"});
        press_back(b);
        if (b == Back::pad_b) {
            script({"expect panels none", "expect sound horn_0 > $horns"});
            press_back(Back::escape);
        }
        script({"expect panels /UI/pause_panel", "let horns sound horn_0"});
        press_back(Back::pad_b);
        script({"expect panels none", "expect sound horn_0 $horns"});
        if (HasFatalFailure()) return;
    }
}

// The phone's back key, like Esc, ends typing first; only the next press leaves the panel.
TEST_F(DesktopInputBack, TypingTakesTextToItsLengthAndTheBackKeyEndsItFirst) {
    for (Back b : {Back::escape, Back::phone_back}) {
        SCOPED_TRACE(name_of(b));
        script(kMenu);
        script({"press /Canvas/main_panel/profile"});
        click("/Canvas/UserNamePanel/entry");
        type_text("Zo");
        type_text("\xC3\xAB");  // ë, two bytes
        frames();
        EXPECT_EQ(entry_text(), "Zo\xC3\xAB");
        key(SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE);
        frames();
        EXPECT_EQ(entry_text(), "Zo");
        // Far past the 24 characters the entry holds, in pieces as a fast typist's keys arrive.
        for (int i = 0; i < 4; ++i) type_text("abcdefghij");
        frames();
        EXPECT_EQ(entry_text(), "Zoabcdefghijabcdefghijab");
        press_back(b);
        script({"expect dialogs /Canvas/UserNamePanel"});
        type_text("x");  // no longer typing
        frames();
        EXPECT_EQ(entry_text(), "Zoabcdefghijabcdefghijab");
        press_back(b);
        script({"expect dialogs none"});
        if (HasFatalFailure()) return;
    }
}

// A click is a press and a release on the same button, however the mouse moved between.
TEST_F(DesktopInput, MouseDragPressesAButtonOnlyWhenReleasedOnIt) {
    struct Drag {
        const char* what;
        bool down_on_button;
        std::vector<SDL_Point> moves;  // offsets from the button's centre
        bool up_on_button;
        int clicks;
    };
    const Drag drags[] = {
        {"press and release", true, {}, true, 1},
        {"a wobble on the button", true, {{5, 3}, {-6, -2}, {2, 1}}, true, 1},
        {"dragged off", true, {{40, 0}, {400, 200}}, false, 0},
        {"dragged off and back", true, {{400, 200}, {3, 0}}, true, 1},
        {"dragged onto it", false, {{3, 0}}, true, 0},
    };
    script(kMenu);
    const SDL_Point rate = centre("/Canvas/main_panel/rate_us");
    const SDL_Point away{kWidth / 2, kHeight - 20};  // the bare backdrop below the panel
    int links = 0;
    for (const Drag& d : drags) {
        SCOPED_TRACE(d.what);
        SDL_Point down = d.down_on_button ? rate : away;
        mouse_move(down.x, down.y);
        mouse_button(SDL_MOUSEBUTTONDOWN, down.x, down.y);
        frames();
        for (SDL_Point m : d.moves) {
            mouse_move(rate.x + m.x, rate.y + m.y);
            frames();
        }
        SDL_Point up = d.up_on_button ? rate : away;
        mouse_move(up.x, up.y);
        mouse_button(SDL_MOUSEBUTTONUP, up.x, up.y);
        frames();
        links += d.clicks;
        script({"expect links count " + std::to_string(links), "expect panels /Canvas/main_panel"});
    }
}

// The game hears of the mouse once a frame, whatever number of events came: a press and moves in
// one frame begin the touch where the pointer is; many moves in one frame move it by all of
// them; a press and release within one frame is seen to begin, then to end a frame later.
TEST_F(DesktopInput, TheMouseReachesTheGameOnceAFrameWithAllItsMovement) {
    script(kMenu);
    Input& input = Input::of(game_->engine());
    auto step = [&] {
        platform_->input();  // the window's input step of a frame, then the frame's end
        Touch t = input.touch_count() ? input.touch(0) : Touch{};
        int count = input.touch_count();
        input.end_frame();
        return std::make_pair(count, t);
    };
    const int y = kHeight - 20;  // the bare backdrop below the panel
    mouse_button(SDL_MOUSEBUTTONDOWN, 100, y);
    mouse_move(110, y);
    mouse_move(120, y);
    auto [count, t] = step();
    ASSERT_EQ(count, 1);
    EXPECT_EQ(t.phase, TouchPhase::began);
    EXPECT_FLOAT_EQ(t.position.x, 120);
    for (int x = 130; x <= 170; x += 10) mouse_move(x, y);
    std::tie(count, t) = step();
    EXPECT_EQ(t.phase, TouchPhase::moved);
    EXPECT_FLOAT_EQ(t.delta.x, 50);
    mouse_button(SDL_MOUSEBUTTONUP, 170, y);
    std::tie(count, t) = step();
    EXPECT_EQ(t.phase, TouchPhase::ended);
    EXPECT_EQ(step().first, 0);

    mouse_button(SDL_MOUSEBUTTONDOWN, 200, y);
    mouse_button(SDL_MOUSEBUTTONUP, 200, y);
    std::tie(count, t) = step();
    EXPECT_EQ(t.phase, TouchPhase::began);
    std::tie(count, t) = step();
    EXPECT_EQ(t.phase, TouchPhase::ended);
    EXPECT_EQ(step().first, 0);
}

// The triggers and the left stick reach the bus, by how far they are pulled and past their dead
// zones; unplugged, the pad leaves the bus at rest.
TEST_F(DesktopInput, GamepadDrivesTheBus) {
    script(kCareer);
    plug_gamepad();
    struct Pull {
        float right_trigger, left_trigger, stick_x;
        float throttle, steer;
    };
    const Pull pulls[] = {
        {1, 0, 0, 1, 0},  {0.5f, 0, -1, 0.47f, -1},
        {0, 1, 1, -1, 1}, {0, 0, 0.1f, 0, 0},  // inside the stick's dead zone
        {0, 0, 0, 0, 0},
    };
    for (const Pull& p : pulls) {
        SCOPED_TRACE(::testing::Message()
                     << p.right_trigger << " " << p.left_trigger << " " << p.stick_x);
        pad_axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, p.right_trigger);
        pad_axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, p.left_trigger);
        pad_axis(SDL_CONTROLLER_AXIS_LEFTX, p.stick_x);
        frames(4);  // a physics step after the frame that read it
        EXPECT_NEAR(bus().applied.throttle, p.throttle, 0.02f);
        EXPECT_NEAR(bus().applied.steer, p.steer, 0.02f);
    }
    pad_axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1);
    script({"run 3"});
    EXPECT_GT(bus().speed_kmh, 10);
    unplug_gamepad();
    frames(4);
    EXPECT_EQ(bus().applied.throttle, 0);
}

// A second pad takes over when the first is unplugged.
TEST_F(DesktopInput, ASecondGamepadTakesOverWhenTheFirstGoes) {
    script(kCareer);
    plug_gamepad();
    plug_gamepad();
    pad_axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1);  // on the second
    frames(4);
    EXPECT_EQ(bus().applied.throttle, 0) << "the first pad drives";
    unplug_gamepad(0);
    frames(4);
    EXPECT_NEAR(bus().applied.throttle, 1, 0.02f);
}

// The interface is laid out again for the new size: the input's screen and the buttons' places
// follow it.
TEST_F(DesktopInput, AResizedWindowIsLaidOutAgain) {
    script(kMenu);
    SDL_SetWindowSize(platform_->window(), 800, 600);
    for (int i = 0; i < 200 && Input::of(game_->engine()).screen_width() != 800; ++i) frames();
    ASSERT_EQ(Input::of(game_->engine()).screen_width(), 800);
    ASSERT_EQ(Input::of(game_->engine()).screen_height(), 600);
    SDL_Point p = centre("/Canvas/main_panel/garage", 800, 600);
    SDL_Point old = centre("/Canvas/main_panel/garage");
    ASSERT_NE(p.y, old.y);
    mouse_move(p.x, p.y);
    mouse_button(SDL_MOUSEBUTTONDOWN, p.x, p.y);
    mouse_button(SDL_MOUSEBUTTONUP, p.x, p.y);
    frames();
    script({"expect panels /Canvas/garage_panel"});
}

// The driving keys through real key events: held, each reaches the bus; let go, it stops. A
// window that loses the focus hears no key go up, so every held key and the gamepad let go.
TEST_F(DesktopInput, KeysDriveTheBusUntilLetGoOrTheWindowLosesTheFocus) {
    script(kCareer);
    struct Hold {
        const char* keys;
        std::vector<std::pair<SDL_Keycode, SDL_Scancode>> held;
        float throttle, steer;
    };
    const Hold holds[] = {
        {"W", {{SDLK_w, SDL_SCANCODE_W}}, 1, 0},
        {"Up", {{SDLK_UP, SDL_SCANCODE_UP}}, 1, 0},
        {"S", {{SDLK_s, SDL_SCANCODE_S}}, -1, 0},
        {"Down", {{SDLK_DOWN, SDL_SCANCODE_DOWN}}, -1, 0},
        {"A", {{SDLK_a, SDL_SCANCODE_A}}, 0, -1},
        {"Right", {{SDLK_RIGHT, SDL_SCANCODE_RIGHT}}, 0, 1},
        {"W and Left", {{SDLK_w, SDL_SCANCODE_W}, {SDLK_LEFT, SDL_SCANCODE_LEFT}}, 1, -1},
        {"D and A", {{SDLK_d, SDL_SCANCODE_D}, {SDLK_a, SDL_SCANCODE_A}}, 0, 0},
    };
    for (const Hold& h : holds) {
        SCOPED_TRACE(h.keys);
        for (auto [sym, code] : h.held) key_event(SDL_KEYDOWN, sym, code);
        frames(4);  // a physics step after the frame that read them
        EXPECT_NEAR(bus().applied.throttle, h.throttle, 0.02f);
        EXPECT_NEAR(bus().applied.steer, h.steer, 0.02f);
        EXPECT_EQ(platform_->highlighted(), nullptr) << "the arrows drive, they move no focus";
        for (auto [sym, code] : h.held) key_event(SDL_KEYUP, sym, code);
        frames(4);
        EXPECT_EQ(bus().applied.throttle, 0);
        EXPECT_EQ(bus().applied.steer, 0);
    }
    // Space holds the bus still.
    key_event(SDL_KEYDOWN, SDLK_SPACE, SDL_SCANCODE_SPACE);
    frames(4);
    EXPECT_TRUE(DriveInput::of(game_->engine()).hand_brake);
    key_event(SDL_KEYUP, SDLK_SPACE, SDL_SCANCODE_SPACE);
    frames(4);
    EXPECT_FALSE(DriveInput::of(game_->engine()).hand_brake);

    // Held while the window loses the focus: the bus rolls on by itself, undriven.
    plug_gamepad();
    key_event(SDL_KEYDOWN, SDLK_w, SDL_SCANCODE_W);
    frames(4);
    ASSERT_NEAR(bus().applied.throttle, 1, 0.02f);
    window_focus(false);
    frames(4);
    EXPECT_EQ(bus().applied.throttle, 0) << "a key held as the window lost the focus";
    pad_axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1);
    frames(4);
    EXPECT_EQ(bus().applied.throttle, 0) << "the gamepad drives a window in the background";
    window_focus(true);
    frames(4);
    EXPECT_NEAR(bus().applied.throttle, 1, 0.02f) << "the gamepad, back in the window";
    pad_axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
    frames(4);
    EXPECT_EQ(bus().applied.throttle, 0) << "W went up while away; it is held no longer";
}

// The start panel before Play (like pause or a result) lies over the level: the bus hears no
// key and no gamepad under it, as the touch controls hear no finger, and a key still held when
// Play takes the panel away drives from then on.
TEST_F(DesktopInput, APanelOverTheLevelTakesTheKeysAndTheGamepadFromTheBus) {
    plug_gamepad();
    script(std::vector<std::string>(kCareer.begin(), kCareer.end() - 2));  // start panel up
    key_event(SDL_KEYDOWN, SDLK_w, SDL_SCANCODE_W);
    pad_axis(SDL_CONTROLLER_AXIS_LEFTX, -1);
    frames(4);
    EXPECT_EQ(bus().applied.throttle, 0) << "W under the start panel";
    EXPECT_EQ(bus().applied.steer, 0) << "the stick under the start panel";
    script({"press /Start/StartPanel/play", "frames 4"});
    EXPECT_NEAR(bus().applied.throttle, 1, 0.02f) << "W, held since before Play";
    EXPECT_NEAR(bus().applied.steer, -1, 0.02f) << "the stick, held since before Play";
}

// Fingers get small touch ids of their own, whatever SDL numbers them: two fingers never share
// one, and an id comes free again once its touch has ended.
TEST_F(DesktopInput, EachFingerHasItsOwnTouchId) {
    script(kMenu);
    Input& input = Input::of(game_->engine());
    auto step = [&] {
        platform_->input();
        std::vector<std::pair<int, TouchPhase>> touches;
        for (int i = 0; i < input.touch_count(); ++i)
            touches.emplace_back(input.touch(i).id, input.touch(i).phase);
        input.end_frame();
        return touches;
    };
    using T = std::vector<std::pair<int, TouchPhase>>;
    const float y = 0.95f;  // the bare backdrop below the panel
    finger(SDL_FINGERDOWN, 7, 0.2f, y);
    finger(SDL_FINGERDOWN, 1007, 0.4f, y);  // SDL's ids need not be small
    EXPECT_EQ(step(), (T{{1, TouchPhase::began}, {2, TouchPhase::began}}));
    finger(SDL_FINGERUP, 7, 0.2f, y);
    finger(SDL_FINGERMOTION, 1007, 0.45f, y);
    EXPECT_EQ(step(), (T{{1, TouchPhase::ended}, {2, TouchPhase::moved}}));
    finger(SDL_FINGERDOWN, 99, 0.6f, y);  // 1 is free once the game has seen it end
    EXPECT_EQ(step(), (T{{2, TouchPhase::stationary}, {1, TouchPhase::began}}));
    // Down and up within a frame: it ends at the next, and its id is not given out meanwhile.
    finger(SDL_FINGERDOWN, 5, 0.7f, y);
    finger(SDL_FINGERUP, 5, 0.7f, y);
    EXPECT_EQ(
        step(),
        (T{{2, TouchPhase::stationary}, {1, TouchPhase::stationary}, {3, TouchPhase::began}}));
    finger(SDL_FINGERDOWN, 6, 0.8f, y);
    EXPECT_EQ(step(), (T{{2, TouchPhase::stationary},
                         {1, TouchPhase::stationary},
                         {3, TouchPhase::ended},
                         {4, TouchPhase::began}}));
    finger(SDL_FINGERUP, 12345, 0.5f, y);  // never went down here: nothing
    EXPECT_EQ(step().size(), 3u);
}

// A keyboard or gamepad player moves a highlight over the buttons of what is on top and presses
// the one it is on, as a tap would.
class DesktopInputFocus : public DesktopInput {
  public:
    enum class Move { up, down, left, right, tab, back_tab, press };
    enum class By { keys, dpad };
    void move(Move m, By by) {
        if (by == By::keys) {
            switch (m) {
                case Move::up:
                    key(SDLK_UP, SDL_SCANCODE_UP);
                    break;
                case Move::down:
                    key(SDLK_DOWN, SDL_SCANCODE_DOWN);
                    break;
                case Move::left:
                    key(SDLK_LEFT, SDL_SCANCODE_LEFT);
                    break;
                case Move::right:
                    key(SDLK_RIGHT, SDL_SCANCODE_RIGHT);
                    break;
                case Move::tab:
                    key(SDLK_TAB, SDL_SCANCODE_TAB);
                    break;
                case Move::back_tab:
                    key(SDLK_TAB, SDL_SCANCODE_TAB, KMOD_LSHIFT);
                    break;
                case Move::press:
                    key(SDLK_RETURN, SDL_SCANCODE_RETURN);
                    break;
            }
            frames();
            return;
        }
        switch (m) {
            case Move::up:
                pad_press(SDL_CONTROLLER_BUTTON_DPAD_UP);
                break;
            case Move::down:
                pad_press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
                break;
            case Move::left:
                pad_press(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
                break;
            case Move::right:
                pad_press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
                break;
            case Move::press:
                pad_press(SDL_CONTROLLER_BUTTON_A);
                break;
            default:
                FAIL() << "the gamepad has no Tab";
        }
        frames();
    }

  protected:
    // The mouse hides the highlight: a click in the window's corner, where no button is.
    void hide_highlight() {
        mouse_button(SDL_MOUSEBUTTONDOWN, 0, kHeight - 1);
        mouse_button(SDL_MOUSEBUTTONUP, 0, kHeight - 1);
        frames();
        EXPECT_EQ(highlighted(), "none");
    }
    std::string highlighted() {
        Object* o = platform_->highlighted();
        return o ? o->path() : "none";
    }
};

struct FocusWalk {
    const char* screen;
    std::vector<std::string> start;
    // Each step: a move and the path highlighted after it (or, after a press, a script line
    // that must hold).
    std::vector<std::pair<DesktopInputFocus::Move, std::string>> steps;
};

std::vector<std::string> with(std::vector<std::string> lines,
                              const std::vector<std::string>& more) {
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
}

std::vector<FocusWalk> focus_walks() {
    using M = DesktopInputFocus::Move;
    return {
        {"main panel",
         kMenu,
         {{M::down, "/Canvas/main_panel/play"},  // the first move shows where it starts
          {M::down, "/Canvas/main_panel/garage"},
          {M::down, "/Canvas/main_panel/settings"},
          {M::up, "/Canvas/main_panel/garage"},
          {M::press, "expect panels /Canvas/garage_panel"}}},
        {"exit dialog: nothing under it",
         kMenu,
         {{M::down, "/Canvas/main_panel/play"},
          {M::down, "/Canvas/main_panel/garage"},
          {M::down, "/Canvas/main_panel/settings"},
          {M::down, "/Canvas/main_panel/shop"},
          {M::down, "/Canvas/main_panel/exit"},
          {M::press, "expect dialogs /Canvas/exit_panel"},
          {M::up, "/Canvas/exit_panel/no"},  // it starts on staying in the game
          {M::down, "/Canvas/exit_panel/no"},
          {M::left, "/Canvas/exit_panel/yes"},
          {M::right, "/Canvas/exit_panel/no"},
          {M::press, "expect dialogs none"},
          {M::up, "/Canvas/main_panel/play"}}},
        {"start panel",
         {kCareer.begin(), kCareer.end() - 2},
         {{M::press, "/Start/StartPanel/play"},  // a press shows it where it starts first
          {M::press, "expect panels none"},
          {M::down, "none"}}},  // driving: no panel, no highlight
        {"pause panel",
         with(kCareer, {"press /UI/ingame_panel/pause"}),
         {{M::down, "/UI/pause_panel/resume"},
          {M::down, "/UI/pause_panel/restart"},
          {M::up, "/UI/pause_panel/resume"},
          {M::press, "expect panels none"},
          {M::up, "none"}}},
        // The share and revive tabs beside a result panel come after its own buttons.
        {"success panel",
         with(kCareer, {"call ingameguiPickUp Win_game", "frames 2"}),
         {{M::down, "/UI/level_success/next"}, {M::press, "expect pref level_no 2"}}},
        {"failure panel",
         with(kCareer, {"call ingameguiPickUp fail_game", "frames 2"}),
         {{M::right, "/UI/fail_panel/restart"},
          {M::down, "/UI/fail_panel/home"},
          {M::press, "run 5 until scene menu"}}},
        // Where the first button in reading order is not where a player would begin: the
        // primary button is.
        {"name panel: its OK, not the first avatar",
         with(kMenu, {"press /Canvas/main_panel/profile"}),
         {{M::down, "/Canvas/UserNamePanel/ok"}}},
        {"vehicle list: Next, not the arrow",
         with(kMenu, {"press /Canvas/main_panel/play", "run 1"}),
         {{M::up, "/Canvas/weapon_panel/next"}, {M::press, "expect panels /Canvas/mode_Panel"}}},
        {"mode panel: the first open mode, not the locked Trial",
         with(kMenu, {"press /Canvas/main_panel/play", "run 1", "press /Canvas/weapon_panel/next",
                      "run 1"}),
         {{M::down, "/Canvas/mode_Panel/modes/mode_1/unselected"},
          {M::press, "expect panels /Canvas/level_panel"}}},
        // A message over the driving waits for its OK: a press shows the highlight there and
        // the next puts it away.
        {"call panel over the driving",
         with(kCareer, {"call /CallPanel:ShowHide show", "frames 1"}),
         {{M::press, "/CallPanel/ok"},
          {M::press, "expect shown /CallPanel false"},
          {M::press, "none"}}},
    };
}

TEST_F(DesktopInputFocus, KeysAndTheDPadMoveTheHighlightAndPressWhatItIsOn) {
    plug_gamepad();
    for (const FocusWalk& w : focus_walks()) {
        for (By by : {By::keys, By::dpad}) {
            SCOPED_TRACE(std::string(w.screen) + (by == By::keys ? " by keys" : " by the D-pad"));
            script(w.start);
            hide_highlight();
            int step = 0;
            for (const auto& [m, then] : w.steps) {
                SCOPED_TRACE(step++);
                move(m, by);
                if (then.rfind("expect", 0) == 0 || then.rfind("run", 0) == 0) {
                    script({"run 1.5", then});
                } else {
                    EXPECT_EQ(highlighted(), then);
                }
            }
            if (HasFatalFailure()) return;
        }
    }
}

// Enter and A press as a tap does: the same handlers and the same click sound.
TEST_F(DesktopInputFocus, APressIsATap) {
    plug_gamepad();
    script(kMenu);
    auto clicks = [&] {
        out_.str("");
        EXPECT_EQ(read("sound ui_click"), "");
        return std::stoi(out_.str().substr(out_.str().find('=') + 1));
    };
    int before = clicks();
    click("/Canvas/main_panel/garage");
    script({"expect panels /Canvas/garage_panel"});
    const int tap = clicks() - before;
    EXPECT_GT(tap, 0);
    for (By by : {By::keys, By::dpad}) {
        SCOPED_TRACE(by == By::keys ? "Enter" : "A");
        script({"back", "run 1.5", "expect panels /Canvas/main_panel"});
        hide_highlight();
        move(Move::down, by);
        move(Move::down, by);
        ASSERT_EQ(highlighted(), "/Canvas/main_panel/garage");
        before = clicks();
        move(Move::press, by);
        script({"expect panels /Canvas/garage_panel"});
        EXPECT_EQ(clicks() - before, tap);
    }
}

// Tab goes through the buttons in reading order and round; Shift+Tab back. The mouse hides the
// highlight, and a press then only shows it again.
TEST_F(DesktopInputFocus, TabGoesRoundInReadingOrderAndTheMouseHidesTheHighlight) {
    script(kMenu);
    move(Move::tab, By::keys);
    const std::string first = highlighted();
    EXPECT_EQ(first, "/Canvas/main_panel/play");
    std::vector<std::string> seen{first};
    for (int i = 0; i < 40 && (seen.size() == 1 || seen.back() != first); ++i) {
        move(Move::tab, By::keys);
        seen.push_back(highlighted());
    }
    ASSERT_EQ(seen.back(), first) << "Tab comes round";
    for (const std::string& path : seen) EXPECT_EQ(read("tappable " + path), "") << path;
    move(Move::back_tab, By::keys);
    EXPECT_EQ(highlighted(), seen[seen.size() - 2]);

    const SDL_Point away{kWidth / 2, kHeight - 20};
    mouse_button(SDL_MOUSEBUTTONDOWN, away.x, away.y);
    mouse_button(SDL_MOUSEBUTTONUP, away.x, away.y);
    frames();
    EXPECT_EQ(highlighted(), "none");
    move(Move::press, By::keys);
    EXPECT_EQ(highlighted(), "/Canvas/main_panel/play");
    script({"expect panels /Canvas/main_panel"});

    // Moving the mouse without a click hides it too; a mouse that stays still does not.
    auto motion = [&](int dx, int dy) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = window_id();
        e.motion.x = away.x + dx;
        e.motion.y = away.y + dy;
        e.motion.xrel = dx;
        e.motion.yrel = dy;
        push(e);
        frames();
    };
    motion(0, 0);
    EXPECT_EQ(highlighted(), "/Canvas/main_panel/play");
    motion(3, -2);
    EXPECT_EQ(highlighted(), "none");
    script({"expect panels /Canvas/main_panel"});
}

// The ring follows the shape of what it is round: its band shows straight above the middle of
// the button, and at the corners of its box only where the button itself is square.
TEST_F(DesktopInputFocus, TheRingFollowsTheButtonsShape) {
    struct Shape {
        const char* what;
        std::vector<std::string> start;
        std::string button;
        bool square_corners;
    };
    const std::vector<Shape> shapes = {
        {"a round picture", with(kMenu, {"press /Canvas/main_panel/profile"}),
         "/Canvas/UserNamePanel/avatars/avatar_1/plain", false},
        {"a rounded tile",
         with(kMenu, {"press /Canvas/main_panel/play", "run 1", "press /Canvas/weapon_panel/next",
                      "run 1"}),
         "/Canvas/mode_Panel/modes/mode_1/unselected", false},
    };
    const char* keep = SDL_getenv("ZORVANE_RING_SHOTS");  // a folder to keep the pictures in
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.what);
        script(shape.start);
        hide_highlight();
        for (int i = 0; i < 20 && highlighted() != shape.button; ++i) move(Move::tab, By::keys);
        ASSERT_EQ(highlighted(), shape.button);
        const std::string shot =
            keep ? std::string(keep) + "/" + std::to_string(&shape - shapes.data()) + ".png"
                 : data_dir_.string() + "/ring.png";
        ASSERT_EQ(platform_->screenshot(shot), "");
        auto items = ui::layout_ui(scene(), kWidth, kHeight);
        const ui::UiItem* item = ui::item_of(items, scene().find(shape.button));
        ASSERT_NE(item, nullptr);
        const ui::Rect r = item->shown();
        // The middle of the gold band, 3 + 2 reference pixels out from the button.
        const float out = std::round(3 * item->scale) + std::round(4 * item->scale) / 2;
        auto gold = [](float x, float y) {
            unsigned char p[4];
            glReadPixels(static_cast<int>(x), static_cast<int>(y), 1, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                         p);
            return p[0] > 200 && p[1] > 150 && p[2] < 90;
        };
        EXPECT_TRUE(gold(r.x + r.w / 2, r.y + r.h + out)) << "above the middle";
        EXPECT_TRUE(gold(r.x - out, r.y + r.h / 2)) << "beside the middle";
        EXPECT_EQ(gold(r.x - out, r.y + r.h + out), shape.square_corners) << "at a corner";
        EXPECT_EQ(gold(r.x + r.w + out, r.y - out), shape.square_corners) << "at a corner";
    }
}

// While a message waits for its OK over the driving, the arrows and the stick still drive the
// bus; Enter and the gamepad's A are for the message.
TEST_F(DesktopInputFocus, AMessageOverTheDrivingLeavesTheDrivingKeysDriving) {
    plug_gamepad();
    script(kCareer);
    script({"call /CallPanel:ShowHide show", "frames 1"});
    move(Move::press, By::dpad);
    ASSERT_EQ(highlighted(), "/CallPanel/ok");
    key_event(SDL_KEYDOWN, SDLK_UP, SDL_SCANCODE_UP);
    pad_axis(SDL_CONTROLLER_AXIS_LEFTX, -1);
    script({"run 3"});
    EXPECT_GT(bus().speed_kmh, 10) << "Up accelerates";
    EXPECT_LT(bus().steering, -0.5f) << "the stick steers";
    EXPECT_EQ(highlighted(), "/CallPanel/ok");
    key_event(SDL_KEYUP, SDLK_UP, SDL_SCANCODE_UP);
    pad_axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
    move(Move::press, By::keys);
    script({"expect shown /CallPanel false"});
}

// A keyboard player reaches the name entry with Tab, types into it after Enter, and Enter ends
// the typing with the highlight still there.
TEST_F(DesktopInputFocus, EnterOnATextEntryTypesIntoIt) {
    script(kMenu);
    script({"press /Canvas/main_panel/profile"});
    for (int i = 0; i < 12 && highlighted() != "/Canvas/UserNamePanel/entry"; ++i)
        move(Move::tab, By::keys);
    ASSERT_EQ(highlighted(), "/Canvas/UserNamePanel/entry");
    move(Move::press, By::keys);
    type_text("Zo");
    key(SDLK_DOWN, SDL_SCANCODE_DOWN);  // typing: the arrows move nothing
    frames();
    EXPECT_EQ(highlighted(), "/Canvas/UserNamePanel/entry");
    move(Move::press, By::keys);  // ends the typing
    type_text("x");
    frames();
    EXPECT_EQ(entry_text(), "Zo");
    move(Move::down, By::keys);
    EXPECT_NE(highlighted(), "/Canvas/UserNamePanel/entry");
    script({"expect dialogs /Canvas/UserNamePanel"});
}

// The left stick moves the highlight past the driving's dead zone: once at once, then again
// after a delay and at a steady rate while held.
TEST_F(DesktopInputFocus, AHeldStickRepeatsAfterADelay) {
    script(kMenu);
    plug_gamepad();
    pad_axis(SDL_CONTROLLER_AXIS_LEFTY, 0.1f);  // inside the dead zone
    frames(30);
    EXPECT_EQ(highlighted(), "none");
    pad_axis(SDL_CONTROLLER_AXIS_LEFTY, 0.8f);  // down
    frames();
    EXPECT_EQ(highlighted(), "/Canvas/main_panel/play");
    script({"run 0.3"});
    EXPECT_EQ(highlighted(), "/Canvas/main_panel/play") << "no repeat before the delay";
    script({"run 0.15"});
    EXPECT_EQ(highlighted(), "/Canvas/main_panel/garage");
    script({"run 0.13"});
    EXPECT_EQ(highlighted(), "/Canvas/main_panel/settings");
    pad_axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
    script({"run 1"});
    EXPECT_EQ(highlighted(), "/Canvas/main_panel/settings");
}

// A player with only a gamepad gets from the first screen of a fresh save into a level and
// drives it: the D-pad takes the highlight to each button on the way and A presses it.
TEST_F(DesktopInputFocus, AGamepadAloneGoesFromTheFirstScreenToDriving) {
    plug_gamepad();
    // Presses the D-pad along the shortest way to a button that the moves of the focus give,
    // checking the highlight after each press.
    auto reach = [&](const std::string& path) {
        if (highlighted() == "none") move(Move::down, By::dpad);  // shows where it starts
        auto items = ui::layout_ui(scene(), kWidth, kHeight);
        const Object* goal = scene().find(path);
        struct Step {
            const Object* from;
            Move move;
        };
        std::map<const Object*, Step> came;
        std::vector<const Object*> queue{platform_->highlighted()};
        came[queue[0]] = {nullptr, Move::press};
        const std::pair<Move, SDL_Point> ways[] = {{Move::up, {0, 1}},
                                                   {Move::down, {0, -1}},
                                                   {Move::left, {-1, 0}},
                                                   {Move::right, {1, 0}}};
        for (size_t i = 0; i < queue.size() && !came.count(goal); ++i)
            for (auto [m, d] : ways) {
                const Object* next = ui::focus_toward(items, kWidth, kHeight, queue[i], d.x, d.y);
                if (next && !came.count(next)) came[next] = {queue[i], m}, queue.push_back(next);
            }
        ASSERT_TRUE(came.count(goal)) << "no way to " << path << " from " << highlighted();
        std::vector<std::pair<Move, const Object*>> way;
        for (const Object* o = goal; came[o].from; o = came[o].from)
            way.insert(way.begin(), {came[o].move, o});
        for (auto [m, o] : way) {
            move(m, By::dpad);
            ASSERT_EQ(highlighted(), o->path());
        }
    };
    auto press = [&](const std::string& path, const std::string& then) {
        reach(path);
        if (HasFatalFailure()) return;
        move(Move::press, By::dpad);
        script({"run 1.5", then});
    };
    script({"scene 0", "frames 1"});
    press("/Canvas/gdpr_panel/agree", "run 6 until scene menu");
    if (HasFatalFailure()) return;
    script({"run 1"});
    press("/Canvas/UserNamePanel/later", "expect panels /Canvas/main_panel");
    if (HasFatalFailure()) return;
    press("/Canvas/main_panel/play", "expect panels /Canvas/weapon_panel");
    if (HasFatalFailure()) return;
    press("/Canvas/weapon_panel/next", "expect panels /Canvas/mode_Panel");
    if (HasFatalFailure()) return;
    press("/Canvas/mode_Panel/modes/mode_1/unselected", "expect panels /Canvas/level_panel");
    if (HasFatalFailure()) return;
    press("/Canvas/level_panel/page_1/level_1/open",
          "expect shown /Canvas/level_panel/playBtn true");
    if (HasFatalFailure()) return;
    press("/Canvas/level_panel/playBtn", "run 10 until scene career");
    if (HasFatalFailure()) return;
    script({"run 2"});
    press("/Start/StartPanel/play", "expect panels none");
    if (HasFatalFailure()) return;
    EXPECT_EQ(highlighted(), "none");
    pad_axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1);
    script({"run 3"});
    EXPECT_GT(bus().speed_kmh, 10);
}

std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// --screenshot-at and --click-at in a script run with the window: on the script's game time.
TEST(DesktopInputFlags, ScriptRunInTheWindowTakesTimedScreenshotsAndClicks) {
    if (!SDL_getenv("DISPLAY")) GTEST_SKIP() << "no display";
    register_all_classes();
    const std::filesystem::path dir =
        ::testing::TempDir() + "zorvane-desktop-flags-" + std::to_string(::getpid());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    GameOptions options;
    options.content_dir = ZORVANE_CONTENT_DIR;
    options.data_dir = dir / "data";
    Game game(options);
    DesktopRunOptions run;
    run.width = 640;
    run.height = 360;
    run.vsync = false;
    // The main panel's Garage, at 640x360, clicked half a second into the script.
    {
        std::ostringstream out, err;
        ScriptRunner runner(game, out, err);
        ASSERT_EQ(runner.execute("pref set openusername_Panel int 1"), "");
        ASSERT_EQ(runner.execute("scene menu"), "");
        auto items = ui::layout_ui(game.engine().scene(), 640, 360);
        const ui::UiItem* garage =
            ui::item_of(items, game.engine().scene().find("/Canvas/main_panel/garage"));
        ASSERT_NE(garage, nullptr);
        run.clicks = {{game.engine().real_time() + 0.5,
                       static_cast<int>(garage->rect.x + garage->rect.w / 2),
                       static_cast<int>(360 - (garage->rect.y + garage->rect.h / 2))}};
        run.screenshots = {{game.engine().real_time() + 1.5, (dir / "late.png").string()},
                           {game.engine().real_time() + 0.25, (dir / "early.png").string()}};
    }
    std::ostringstream out, err;
    int code = run_script_in_window(game, run, [&] {
        ScriptRunner runner(game, out, err);
        for (const char* line : {"expect panels /Canvas/main_panel", "run 1",
                                 "expect panels /Canvas/garage_panel", "run 1"})
            if (std::string e = runner.execute(line); !e.empty()) {
                ADD_FAILURE() << line << ": " << e;
                return 1;
            }
        return 0;
    });
    EXPECT_EQ(code, 0);
    EXPECT_GT(std::filesystem::file_size(dir / "early.png"), 0u);
    EXPECT_GT(std::filesystem::file_size(dir / "late.png"), 0u);
    EXPECT_NE(read_file(dir / "early.png"), read_file(dir / "late.png")) << "the garage opened";

    // A screenshot the script ends before is reported and fails the run.
    run.clicks.clear();
    run.screenshots = {{game.engine().real_time() + 100, (dir / "never.png").string()}};
    code = run_script_in_window(game, run, [] { return 0; });
    EXPECT_EQ(code, 1);
    EXPECT_FALSE(std::filesystem::exists(dir / "never.png"));
    std::filesystem::remove_all(dir);
}

}  // namespace
