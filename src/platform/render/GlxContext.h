#pragma once
// An OpenGL 3.3 core context made with GLX on an SDL window that was opened without
// SDL_WINDOW_OPENGL (X11 only). SDL2 loads the GL driver as it opens a GL window, which with a
// software driver takes longer than everything else before the first frame; a plain window is up
// at once, shows the loading frame as pixels, and gets its GL context afterwards on the visual it
// already has.

#include <SDL.h>

#include <memory>
#include <string>

namespace render {

class GlxContext {
  public:
    // Makes the context and makes it current on the window; nothing, with the reason in `error`,
    // when the window is not an X11 one or no double-buffered configuration with a depth and a
    // stencil buffer matches its visual.
    static std::unique_ptr<GlxContext> create(SDL_Window* window, std::string& error);
    ~GlxContext();
    GlxContext(const GlxContext&) = delete;
    GlxContext& operator=(const GlxContext&) = delete;

    void swap();
    // 0: no waiting for the screen, 1: one refresh a frame. False when the driver cannot.
    bool set_swap_interval(int interval);

  private:
    struct Handles;
    explicit GlxContext(std::unique_ptr<Handles> handles);
    std::unique_ptr<Handles> handles_;
};

}  // namespace render
