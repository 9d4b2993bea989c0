#include "DesktopPlatform.h"

#include <epoxy/gl.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "GlxContext.h"
#include "LateLibraries.h"
#include "LoadingFrame.h"
#include "Png.h"
#include "platform/input/Bindings.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/ui/Ui.h"

namespace render {

using engine::Object;

void DesktopPlatform::start_video() {
#ifdef __GLIBC__
    // The software GL driver takes and gives back a window-sized buffer on every frame. By default
    // the C library hands such a block back to the system at once, and every frame pays again
    // for fresh zeroed pages: keep the memory instead.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
#endif
    // Touches arrive as touches; SDL must not also turn them into mouse events.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    // Only what the first frame needs comes before it: the window and a GL context. Sound and
    // gamepads start after it is on screen.
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        throw std::runtime_error(std::string("cannot start SDL: ") + SDL_GetError());
}

DesktopPlatform::DesktopPlatform(const WindowOptions& options) {
    start_video();
    // The sound and text libraries load while the window opens and the loading frame goes up.
    std::thread late_libraries = open_late_libraries_beside();
    struct Joined {
        std::thread& thread;
        ~Joined() { thread.join(); }
    } joined{late_libraries};
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);  // overlapping ground shadows darken once
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // Under X11 the window opens without GL, which SDL would load first (the driver is most of
    // the time before the first frame), shows the loading frame as pixels and then gets its GL
    // context from GLX. Elsewhere SDL makes a GL window and the loading frame is drawn with GL.
    const char* system = SDL_GetCurrentVideoDriver();
    const bool x11 = system && std::string(system) == "x11";
    auto open_window = [&](Uint32 with) {
        window_ = SDL_CreateWindow("Zorvane", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   options.width, options.height, flags | with);
        if (!window_) {
            std::string why = SDL_GetError();
            SDL_Quit();
            throw std::runtime_error("cannot open the window: " + why);
        }
    };
    open_window(x11 ? 0 : SDL_WINDOW_OPENGL);
    logging::startup_mark("window open");
    auto picture = options.loading_picture.empty() ? std::nullopt
                                                   : read_loading_picture(options.loading_picture);
    auto loading_frame_shown = [&] {
        logging::startup_mark("loading frame shown");
        if (options.loading_frame_shown) options.loading_frame_shown();
    };
    bool loading_shown = false;
    if (x11) {
        loading_shown = show_loading_frame_as_pixels(window_, picture ? &*picture : nullptr);
        if (loading_shown) loading_frame_shown();
        std::string why;
        glx_ = GlxContext::create(window_, why);
        if (!glx_) {
            // Rare (a server without such a visual): SDL picks the visual itself, in a new window.
            logging::warn("cannot make a GL context on the window with GLX (", why,
                          "); opening it again as SDL's GL window");
            SDL_DestroyWindow(window_);
            window_ = nullptr;
            open_window(SDL_WINDOW_OPENGL);
            loading_shown = false;
        }
    }
    if (!glx_) {
        context_ = SDL_GL_CreateContext(window_);
        if (!context_) {
            std::string why = SDL_GetError();
            SDL_DestroyWindow(window_);
            SDL_Quit();
            throw std::runtime_error("cannot get OpenGL 3.3: " + why);
        }
    }
    const int interval = options.vsync ? 1 : 0;
    if (glx_ ? !glx_->set_swap_interval(interval) : SDL_GL_SetSwapInterval(interval) != 0)
        logging::debug("the GL driver cannot set the swap interval to ", interval);
    logging::startup_mark("GL context made");
    refresh_size();
    if (!loading_shown) {
        draw_loading_frame(picture ? &*picture : nullptr, width_, height_);
        swap();
        loading_frame_shown();
    }
    logging::info("OpenGL ", reinterpret_cast<const char*>(glGetString(GL_VERSION)), " on ",
                  reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    // Typing is on only while a text entry has the focus.
    SDL_StopTextInput();
    renderer_ = std::make_unique<Renderer>(options.font_dir, false);
    logging::startup_mark("renderer ready");
    // Without sound or gamepads the game still plays: each is reported and left out.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        logging::warn("cannot start SDL's audio: ", SDL_GetError());
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        logging::warn("cannot start SDL's gamepads: ", SDL_GetError());
    audio_ = std::make_unique<MixerAudio>(options.sound_names);
    logging::startup_mark("sound and gamepads ready");
    fullscreen_changed_ = options.fullscreen_changed;
}

DesktopPlatform::~DesktopPlatform() {
    detach();
    if (gamepad_) SDL_GameControllerClose(gamepad_);
    audio_.reset();
    renderer_.reset();
    glx_.reset();
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
}

void DesktopPlatform::attach(engine::Engine& engine) {
    engine_ = &engine;
    engine.add_system(this);
    if (audio_->ok()) engine::set_audio_backend(engine, audio_.get());
    engine::Input::of(engine).set_screen_size(width_, height_);
}

void DesktopPlatform::detach() {
    if (!engine_) return;
    if (engine::audio_backend(*engine_) == audio_.get())
        engine::set_audio_backend(*engine_, nullptr);
    engine::DriveInput::of(*engine_) = {};
    engine_->remove_system(this);
    engine_ = nullptr;
}

void DesktopPlatform::refresh_size() {
    if (glx_)
        SDL_GetWindowSizeInPixels(window_, &width_, &height_);
    else
        SDL_GL_GetDrawableSize(window_, &width_, &height_);
    if (engine_) engine::Input::of(*engine_).set_screen_size(width_, height_);
}

engine::Vec3 DesktopPlatform::to_pixels(float x, float y) const {
    int ww = 1, wh = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    float kx = ww > 0 ? static_cast<float>(width_) / ww : 1;
    float ky = wh > 0 ? static_cast<float>(height_) / wh : 1;
    return {x * kx, height_ - y * ky, 0};
}

void DesktopPlatform::input() {
    SDL_Event e;
    // A text entry that was hidden or disabled since the last frame no longer takes the keys.
    if (Object* o = focused_.get()) {
        auto* entry = o->get_component<engine::TextEntry>();
        if (!o->active_in_hierarchy() || !entry || !entry->enabled()) {
            focused_ = nullptr;
            SDL_StopTextInput();
        }
    }
    // A touch that began and ended within one frame ends now, a frame after the game saw it begin.
    if (engine_)
        for (const TouchAt& t : ending_) engine::Input::of(*engine_).touch_end(t.id, {t.x, t.y, 0});
    ending_.clear();
    began_.clear();
    finger_ids_.next_frame();
    while (SDL_PollEvent(&e)) handle(e);
    poll_pad_navigation();
    // The highlight stays on what can have the focus, else moves to where it starts on the
    // screen shown now; with nothing to highlight (driving), it looks again now and then.
    if (engine_ && focus_.shown() &&
        (focus_.target() || engine_->real_time() >= next_focus_check_)) {
        focus_.refresh(ui::layout_ui(engine_->scene(), width_, height_), width_, height_);
        if (!focus_.target()) next_focus_check_ = engine_->real_time() + 0.1;
    }
    // The game hears of each touch once a frame (a mouse sends many moves in one): a touch that
    // began this frame began where it is now, a moved one moved by all of the frame's movement.
    if (engine_)
        for (const TouchAt& t : moved_) {
            bool began = std::find(began_.begin(), began_.end(), t.id) != began_.end();
            if (began)
                engine::Input::of(*engine_).touch_begin(t.id, {t.x, t.y, 0});
            else
                engine::Input::of(*engine_).touch_move(t.id, {t.x, t.y, 0});
        }
    moved_.clear();
    fill_drive_input();
}

void DesktopPlatform::fill_drive_input() {
    if (!engine_) return;
    engine::DriveInput& drive = engine::DriveInput::of(*engine_);
    // While the player types a name the keys are letters, not pedals; while the window is in
    // the background nothing drives.
    engine::DeviceFrame frame;
    const bool keys = !focused_ && window_focused_;
    for (const engine::DriveBinding& b : engine::drive_bindings()) {
        auto a = b.action;
        for (const char* name : b.keys)
            if (name && keys) {
                SDL_Scancode code = SDL_GetScancodeFromName(name);
                if (code != SDL_SCANCODE_UNKNOWN && held_keys_[code] && !focus_keys_[code])
                    frame.key_of(a) = true;
            }
        if (!gamepad_ || !window_focused_) continue;
        std::string_view pad = b.gamepad;
        if (pad[0] == '-' || pad[0] == '+') {
            std::string axis_name(pad.substr(1));
            auto axis = SDL_GameControllerGetAxisFromString(axis_name.c_str());
            float v = SDL_GameControllerGetAxis(gamepad_, axis) / 32767.0f;
            frame.pad_of(a) = pad[0] == '-' ? -v : v;
        } else if (auto axis = SDL_GameControllerGetAxisFromString(b.gamepad);
                   axis != SDL_CONTROLLER_AXIS_INVALID) {
            frame.pad_of(a) = SDL_GameControllerGetAxis(gamepad_, axis) / 32767.0f;
        } else if (auto button = SDL_GameControllerGetButtonFromString(b.gamepad);
                   button != SDL_CONTROLLER_BUTTON_INVALID &&
                   !(taken_pad_buttons_ & (1u << button))) {
            frame.pad_of(a) = SDL_GameControllerGetButton(gamepad_, button) ? 1.0f : 0.0f;
        }
    }
    // A panel or dialog over the level (the start panel before Play, pause, a result) takes the
    // taps from the touch controls under it; it takes the keys and the gamepad from the bus as
    // well. Looked at only while something is held.
    const bool any =
        std::find(frame.key.begin(), frame.key.end(), true) != frame.key.end() ||
        std::any_of(frame.pad.begin(), frame.pad.end(), [](float v) { return v != 0.0f; });
    if (any && focus_scope() == ui::FocusScope::screen) frame = {};
    drive = drive_reader_.read(frame);
}

void DesktopPlatform::handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
            close_requested_ = true;
            break;
        case SDL_CONTROLLERDEVICEADDED:
            if (!gamepad_) gamepad_ = SDL_GameControllerOpen(e.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            if (gamepad_ && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(gamepad_)) ==
                                e.cdevice.which) {
                SDL_GameControllerClose(gamepad_);
                gamepad_ = nullptr;
                taken_pad_buttons_ = 0;
                open_a_gamepad();  // another one still plugged in takes over
            }
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) refresh_size();
            // The game hears when the window gains or loses the focus (the share button waits
            // for it to come back).
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ||
                e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                window_focused_ = e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
                // The keys let go meanwhile never report it: none is held when it comes back.
                release_keys();
                if (engine_) engine_->application_focus_changed(window_focused_);
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) {
                auto p = to_pixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
                mouse_down_ = true;
                focus_.hide();  // the mouse points for itself
                pointer_down(0, p.x, p.y);
            }
            break;
        case SDL_MOUSEMOTION:
            // The mouse moved by the player points for itself; a still one leaves the highlight.
            if (e.motion.which != SDL_TOUCH_MOUSEID && (e.motion.xrel || e.motion.yrel))
                focus_.hide();
            if (e.motion.which != SDL_TOUCH_MOUSEID && mouse_down_) {
                auto p = to_pixels(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
                pointer_move(0, p.x, p.y);
            }
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT &&
                mouse_down_) {
                auto p = to_pixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
                mouse_down_ = false;
                pointer_up(0, p.x, p.y);
            }
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // The mouse is touch 0; fingers follow it, each with the lowest id free.
            const SDL_TouchID device = e.tfinger.touchId;
            const SDL_FingerID finger = e.tfinger.fingerId;
            float x = e.tfinger.x * static_cast<float>(width_);
            float y = static_cast<float>(height_) - e.tfinger.y * static_cast<float>(height_);
            if (e.type == SDL_FINGERDOWN) {
                focus_.hide();
                pointer_down(finger_ids_.down(device, finger), x, y);
                break;
            }
            const int id = finger_ids_.find(device, finger);
            if (id < 0) break;  // it went down before the window heard of it
            if (e.type == SDL_FINGERMOTION) {
                pointer_move(id, x, y);
            } else {
                // A touch that began in this frame ends in the next: its id is kept till then.
                bool began_now = std::find(began_.begin(), began_.end(), id) != began_.end();
                finger_ids_.up(device, finger, began_now ? 2 : 1);
                pointer_up(id, x, y);
            }
            break;
        }
        case SDL_TEXTINPUT:
            if (auto* o = focused_.get())
                if (auto* entry = o->get_component<engine::TextEntry>())
                    entry->set_text(entry->text + e.text.text);
            break;
        case SDL_KEYDOWN: {
            const SDL_Scancode code = e.key.keysym.scancode;
            if (code > SDL_SCANCODE_UNKNOWN && code < SDL_NUM_SCANCODES) held_keys_[code] = true;
            const SDL_Keycode sym = e.key.keysym.sym;
            // A held key repeats: only Backspace means something again then, and a key whose
            // press moved the focus (an arrow, Tab) moves it again.
            const bool moved_focus = code > SDL_SCANCODE_UNKNOWN && code < SDL_NUM_SCANCODES &&
                                     focus_keys_[code] && sym != SDLK_RETURN &&
                                     sym != SDLK_KP_ENTER && sym != SDLK_SPACE;
            if (e.key.repeat && sym != SDLK_BACKSPACE && !moved_focus) break;
            if (e.key.keysym.sym == SDLK_F11) {
                toggle_fullscreen();
            } else if (Object* o = focused_.get()) {
                auto* entry = o->get_component<engine::TextEntry>();
                if (e.key.keysym.sym == SDLK_BACKSPACE && entry && !entry->text.empty()) {
                    std::string t = entry->text;
                    // Drop the whole last UTF-8 character.
                    size_t cut = t.size() - 1;
                    while (cut > 0 && (static_cast<unsigned char>(t[cut]) & 0xC0) == 0x80) --cut;
                    entry->set_text(t.substr(0, cut));
                } else if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_ESCAPE ||
                           e.key.keysym.sym == SDLK_AC_BACK) {
                    // As a phone's back key first hides its keyboard.
                    focused_ = nullptr;
                    SDL_StopTextInput();
                }
            } else if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK) {
                // Esc, or a phone's back button (SDL reports it as the browser's Back key).
                back_key();
            } else if (focus_key(sym, (e.key.keysym.mod & KMOD_SHIFT) != 0)) {
                if (code > SDL_SCANCODE_UNKNOWN && code < SDL_NUM_SCANCODES)
                    focus_keys_[code] = true;
            }
            break;
        }
        case SDL_KEYUP: {
            const SDL_Scancode code = e.key.keysym.scancode;
            if (code > SDL_SCANCODE_UNKNOWN && code < SDL_NUM_SCANCODES)
                held_keys_[code] = focus_keys_[code] = false;
            break;
        }
        case SDL_CONTROLLERBUTTONDOWN: {
            const int button = e.cbutton.button;
            if (button < 0 || button >= SDL_CONTROLLER_BUTTON_MAX) break;
            // The gamepad's Back (Select, View) button is the back key too, and so is B where
            // nothing is being driven.
            if (button == SDL_CONTROLLER_BUTTON_BACK ||
                (button == SDL_CONTROLLER_BUTTON_B && panel_up())) {
                taken_pad_buttons_ |= 1u << button;
                back_key();
            } else if (focus_pad_button(button)) {
                taken_pad_buttons_ |= 1u << button;
            }
            break;
        }
        case SDL_CONTROLLERBUTTONUP:
            if (e.cbutton.button < SDL_CONTROLLER_BUTTON_MAX)
                taken_pad_buttons_ &= ~(1u << e.cbutton.button);
            break;
        default:
            break;
    }
}

bool DesktopPlatform::set_clipboard(const std::string& text) {
    return SDL_SetClipboardText(text.c_str()) == 0;
}

void DesktopPlatform::pointer_down(int id, float x, float y) {
    if (!engine_) return;
    engine::Input::of(*engine_).touch_begin(id, {x, y, 0});
    began_.push_back(id);
    pointer_.down(engine_->scene(), width_, height_, x, y);
    Object* entry = ui::text_entry_at(ui::layout_ui(engine_->scene(), width_, height_), x, y);
    if (entry != focused_.get()) {
        focused_ = entry;
        if (entry)
            SDL_StartTextInput();
        else
            SDL_StopTextInput();
    }
}

void DesktopPlatform::pointer_move(int id, float x, float y) {
    for (TouchAt& t : moved_)
        if (t.id == id) {
            t.x = x;
            t.y = y;
            return;
        }
    moved_.push_back({id, x, y});
}

void DesktopPlatform::pointer_up(int id, float x, float y) {
    if (!engine_) return;
    std::erase_if(moved_, [id](const TouchAt& t) { return t.id == id; });
    if (std::find(began_.begin(), began_.end(), id) != began_.end()) {
        engine::Input::of(*engine_).touch_begin(id, {x, y, 0});
        ending_.push_back({id, x, y});
    } else {
        engine::Input::of(*engine_).touch_end(id, {x, y, 0});
    }
    pointer_.up(engine_->scene(), width_, height_, x, y);
}

void DesktopPlatform::back_key() {
    if (!engine_) return;
    ui::press_back_key(engine_->scene(), width_, height_);
}

bool DesktopPlatform::panel_up() {
    if (!engine_) return false;
    auto items = ui::layout_ui(engine_->scene(), width_, height_);
    return !ui::shown_panels(items, width_, height_).empty() || !ui::dialogs(items).empty();
}

ui::FocusScope DesktopPlatform::focus_scope() {
    if (!engine_) return ui::FocusScope::none;
    return ui::focus_scope(ui::layout_ui(engine_->scene(), width_, height_), width_, height_);
}

bool DesktopPlatform::focus_key(SDL_Keycode sym, bool shift) {
    int dx = 0, dy = 0;
    switch (sym) {
        case SDLK_UP:
            dy = 1;
            break;
        case SDLK_DOWN:
            dy = -1;
            break;
        case SDLK_LEFT:
            dx = -1;
            break;
        case SDLK_RIGHT:
            dx = 1;
            break;
        case SDLK_TAB:
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
        case SDLK_SPACE:
            break;
        default:
            return false;
    }
    // Over the driving only Tab and Enter, which drive nothing, go to a message.
    const ui::FocusScope scope = focus_scope();
    if (scope == ui::FocusScope::none) return false;
    if (scope == ui::FocusScope::message && sym != SDLK_TAB && sym != SDLK_RETURN &&
        sym != SDLK_KP_ENTER)
        return false;
    if (dx || dy) {
        move_focus(dx, dy);
    } else if (sym == SDLK_TAB) {
        auto items = ui::layout_ui(engine_->scene(), width_, height_);
        focus_.step(items, width_, height_, shift ? -1 : 1);
    } else {
        press_focus();
    }
    return true;
}

bool DesktopPlatform::focus_pad_button(int button) {
    if (button != SDL_CONTROLLER_BUTTON_A || focus_scope() == ui::FocusScope::none) return false;
    press_focus();
    return true;
}

void DesktopPlatform::poll_pad_navigation() {
    using engine::NavDirection;
    NavDirection held = NavDirection::none, stick = NavDirection::none;
    if (gamepad_ && window_focused_) {
        auto down = [&](SDL_GameControllerButton b) {
            return SDL_GameControllerGetButton(gamepad_, b) != 0;
        };
        held = down(SDL_CONTROLLER_BUTTON_DPAD_UP)      ? NavDirection::up
               : down(SDL_CONTROLLER_BUTTON_DPAD_DOWN)  ? NavDirection::down
               : down(SDL_CONTROLLER_BUTTON_DPAD_LEFT)  ? NavDirection::left
               : down(SDL_CONTROLLER_BUTTON_DPAD_RIGHT) ? NavDirection::right
                                                        : NavDirection::none;
        if (held == NavDirection::none)
            held = stick = engine::stick_direction(
                SDL_GameControllerGetAxis(gamepad_, SDL_CONTROLLER_AXIS_LEFTX) / 32767.0f,
                SDL_GameControllerGetAxis(gamepad_, SDL_CONTROLLER_AXIS_LEFTY) / 32767.0f);
    }
    const double now = engine_ ? engine_->real_time() : 0;
    NavDirection move = pad_repeat_.step(held, now) ? held : NavDirection::none;
    // Only while a panel is up, or the D-pad over a message (the stick steers the bus too):
    // looked at only when it would move.
    if (move == NavDirection::none) return;
    const ui::FocusScope scope = focus_scope();
    if (scope == ui::FocusScope::none ||
        (scope == ui::FocusScope::message && stick != NavDirection::none))
        return;
    move_focus(move == NavDirection::left    ? -1
               : move == NavDirection::right ? 1
                                             : 0,
               move == NavDirection::up     ? 1
               : move == NavDirection::down ? -1
                                            : 0);
}

void DesktopPlatform::move_focus(int dx, int dy) {
    if (!engine_) return;
    focus_.move(ui::layout_ui(engine_->scene(), width_, height_), width_, height_, dx, dy);
}

void DesktopPlatform::press_focus() {
    if (!engine_) return;
    auto items = ui::layout_ui(engine_->scene(), width_, height_);
    if (!focus_.show(items, width_, height_)) return;  // the first press shows where it is
    Object* o = focus_.target();
    if (o->get_component<engine::TextEntry>()) {
        focused_ = o;
        SDL_StartTextInput();
    } else {
        ui::tap(engine_->scene(), *o, width_, height_);
    }
}

void DesktopPlatform::release_keys() {
    held_keys_.fill(false);
    focus_keys_.fill(false);
}

void DesktopPlatform::open_a_gamepad() {
    for (int i = 0; i < SDL_NumJoysticks() && !gamepad_; ++i)
        if (SDL_IsGameController(i)) gamepad_ = SDL_GameControllerOpen(i);
}

void DesktopPlatform::toggle_fullscreen() {
    bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    if (SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
        logging::warn("cannot switch full screen: ", SDL_GetError());
        return;
    }
    refresh_size();
    if (fullscreen_changed_) fullscreen_changed_(!full);
}

void DesktopPlatform::late_frame() {
    if (!engine_) return;
    audio_->follow_volumes();
    renderer_->draw(engine_->scene(), width_, height_, pointer_.pressed(), focused_.get(),
                    focus_.target());
    swap();
}

void DesktopPlatform::swap() {
    if (glx_)
        glx_->swap();
    else
        SDL_GL_SwapWindow(window_);
}

std::string DesktopPlatform::screenshot(const std::string& path) {
    if (!engine_) return "the window is not attached to a game";
    renderer_->draw(engine_->scene(), width_, height_, pointer_.pressed(), focused_.get(),
                    focus_.target());
    std::vector<std::uint8_t> pixels(static_cast<size_t>(width_) * height_ * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // GL reads bottom row first; PNG wants the top first. The window has no transparency.
    std::vector<std::uint8_t> flipped(pixels.size());
    size_t row = static_cast<size_t>(width_) * 4;
    for (int y = 0; y < height_; ++y)
        std::copy_n(pixels.data() + (height_ - 1 - y) * row, row, flipped.data() + y * row);
    for (size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;
    return write_png(path, width_, height_, flipped);
}

void DesktopPlatform::push_click(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = SDL_GetWindowID(window_);
    e.motion.x = x;
    e.motion.y = y;
    SDL_PushEvent(&e);
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event b{};
        b.type = type;
        b.button.windowID = SDL_GetWindowID(window_);
        b.button.button = SDL_BUTTON_LEFT;
        b.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        b.button.clicks = 1;
        b.button.x = x;
        b.button.y = y;
        SDL_PushEvent(&b);
    }
}

}  // namespace render
