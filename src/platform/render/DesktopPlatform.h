#pragma once
// The window build's side of the engine: an SDL2 window with an OpenGL 3.3 core context, the
// renderer, SDL2_mixer audio and input. As an engine System it reads events at the start of each
// frame (the mouse as the first touch, SDL touches as further touches, clicks on buttons, typing
// into text entries, Esc, F11, the driving keys and the gamepad) and draws at its end. Game code
// never sees any of it.

#include <SDL.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "MixerAudio.h"
#include "Renderer.h"
#include "platform/engine/Engine.h"
#include "platform/input/Bindings.h"
#include "platform/input/Navigation.h"
#include "platform/input/TouchIds.h"
#include "platform/ui/UiFocus.h"
#include "platform/ui/UiInput.h"

namespace render {

class GlxContext;

struct WindowOptions {
    int width = 1280;
    int height = 720;
    bool vsync = true;
    bool fullscreen = false;  // open full screen on the desktop (width and height stay the
                              // windowed size F11 returns to)
    // Told each time F11 switches between windowed (false) and full screen (true).
    std::function<void(bool)> fullscreen_changed;
    std::filesystem::path font_dir;
    std::filesystem::path sound_names;  // see MixerAudio
    // The picture of the loading frame (see LoadingFrame.h); empty or missing: a plain frame.
    std::filesystem::path loading_picture;
    // Told as soon as the loading frame is swapped onto the screen, before the renderer, the
    // sound and the gamepads are set up.
    std::function<void()> loading_frame_shown;
};

class DesktopPlatform : public engine::System {
  public:
    // Opens the window and shows the loading frame in it at once, then sets up the renderer, the
    // sound and the gamepads; throws std::runtime_error with the reason when it cannot.
    explicit DesktopPlatform(const WindowOptions& options);
    // Starts SDL's video (the window's constructor does it when it has not been done): a caller
    // may do it early, while other work goes on beside it. Throws std::runtime_error.
    static void start_video();
    ~DesktopPlatform() override;
    DesktopPlatform(const DesktopPlatform&) = delete;
    DesktopPlatform& operator=(const DesktopPlatform&) = delete;

    // Attaches to an engine: becomes one of its systems and its audio backend.
    void attach(engine::Engine& engine);
    void detach();

    void input() override;
    void late_frame() override;

    // The window's close button (or the system asked to quit).
    bool close_requested() const { return close_requested_; }
    void toggle_fullscreen();
    // Draws the current scene again and writes it as PNG; an error message, empty on success.
    std::string screenshot(const std::string& path);
    // Queues a mouse click at window pixels (x from the left, y from the top), delivered through
    // SDL's event queue exactly like a real one.
    void push_click(int x, int y);
    // The element the keyboard's or gamepad's focus is on, highlighted; nullptr when none.
    engine::Object* highlighted() const { return focus_.target(); }
    // The window itself (tests resize it as a player would).
    SDL_Window* window() const { return window_; }
    // Puts a text on the system clipboard; false when there is none.
    static bool set_clipboard(const std::string& text);

  private:
    void handle(const SDL_Event& e);
    void pointer_down(int id, float x, float y);
    void pointer_move(int id, float x, float y);
    void pointer_up(int id, float x, float y);
    void back_key();
    // Whether a panel or dialog is up: the gamepad's B is the back key then, and the arrows,
    // Tab, Enter, Space, the D-pad, the stick and A move and press the focus. Else (driving) they
    // keep their meanings from the binding table, but for a message over the driving that
    // waits for its OK (ui::FocusScope::message): Tab, Enter, the D-pad and A go to it then.
    bool panel_up();
    ui::FocusScope focus_scope();
    // A key or pad button that moves or presses the focus, while a panel or such a message is
    // up: does it and returns true; false (doing nothing) while driving.
    bool focus_key(SDL_Keycode sym, bool shift);
    bool focus_pad_button(int button);
    // The D-pad and the stick, read once a frame, move the focus while held (with a delay
    // before they repeat).
    void poll_pad_navigation();
    void move_focus(int dx, int dy);
    // A or Enter: presses what the focus is on as a tap at its centre would (a text entry
    // starts typing), or shows the focus where it was hidden.
    void press_focus();
    // Lets go of every key (the window lost the focus: no key up will come).
    void release_keys();
    void open_a_gamepad();
    // The driving keys and the first gamepad, by the binding table, into engine::DriveInput.
    void fill_drive_input();
    void refresh_size();
    void swap();
    // Window coordinates (top-left origin) to drawable pixels from the bottom-left.
    engine::Vec3 to_pixels(float x, float y) const;

    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;  // SDL's GL context, or
    std::unique_ptr<GlxContext> glx_;  // the one made with GLX on a plain X11 window
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<MixerAudio> audio_;
    engine::Engine* engine_ = nullptr;
    int width_ = 0, height_ = 0;  // drawable pixels
    bool close_requested_ = false;
    ui::Pointer pointer_;          // the press and release rule for the mouse and first finger
    engine::ObjRef focused_;       // the text entry being typed into
    ui::Focus focus_;              // the keyboard's and gamepad's highlighted element
    double next_focus_check_ = 0;  // real time: while nothing is highlighted, when to look again
    bool mouse_down_ = false;
    // The touches of this frame's events, handed to the game once each (see input()).
    struct TouchAt {
        int id;
        float x, y;
    };
    std::vector<int> began_;       // went down this frame
    std::vector<TouchAt> moved_;   // where each moved touch is now
    std::vector<TouchAt> ending_;  // went down and up in the last frame: ends in the next
    // The fingers' SDL ids to the game's touch ids (the mouse is 0).
    engine::TouchIds finger_ids_{1};
    // The keys held down, by scancode, from the key events (so a key let go while the window
    // was away is not held for ever), and those pressed to move the focus: until they are let go
    // they work no driving control.
    std::array<bool, SDL_NUM_SCANCODES> held_keys_{};
    std::array<bool, SDL_NUM_SCANCODES> focus_keys_{};
    bool window_focused_ = true;  // in the background the keys and the pad drive nothing
    SDL_GameController* gamepad_ = nullptr;
    // Gamepad buttons (a bit each) pressed as the back key or to press the focus: until they are
    // let go they work no driving control (B is also the horn, A the hand brake).
    std::uint32_t taken_pad_buttons_ = 0;
    engine::NavRepeat pad_repeat_;           // the D-pad's and the stick's moves of the focus
    engine::DriveInputReader drive_reader_;  // the binding table applied to the devices
    std::function<void(bool)> fullscreen_changed_;
};

}  // namespace render
