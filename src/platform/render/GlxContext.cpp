/*
 * Puts a GL context onto a window that already exists, so the visual is given and the
 * configuration has to be found to fit it. The work is a chain of checks in create(): X11 window,
 * extension, matching configuration, context, make current. Each failing step fills in the reason
 * and returns null, and a GlxContext exists only once its context is current on the window.
 * Swapping, the swap interval and the destructor then work from the display, window and screen
 * stored on the way.
 */
#include "GlxContext.h"

#include <SDL_syswm.h>
#include <epoxy/glx.h>

namespace render {

// The display and the window are borrowed from SDL; only the context is owned. Nothing here frees
// it by itself, so a failure after its creation must destroy it by hand.
struct GlxContext::Handles {
    Display* display = nullptr;
    Window window = 0;
    int screen = 0;
    GLXContext context = nullptr;
};

namespace {

// X errors while the context is made are answers (no such configuration), not reasons to end
// the process, which Xlib's own handler would.
int g_x_error = 0;
int note_x_error(Display*, XErrorEvent* e) {
    g_x_error = e->error_code;
    return 0;
}

}  // namespace

std::unique_ptr<GlxContext> GlxContext::create(SDL_Window* window, std::string& error) {
    SDL_SysWMinfo info;
    // SDL reads this version to know the layout of the struct, so it must be set before the query.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        error = "not an X11 window";
        return nullptr;
    }
    auto h = std::make_unique<Handles>();
    h->display = info.info.x11.display;
    h->window = info.info.x11.window;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(h->display, h->window, &attributes)) {
        error = "cannot read the window's attributes";
        return nullptr;
    }
    const int screen = h->screen = XScreenNumberOfScreen(attributes.screen);
    if (!epoxy_has_glx_extension(h->display, screen, "GLX_ARB_create_context_profile")) {
        error = "GLX cannot make core profile contexts";
        return nullptr;
    }
    // The configuration the window build asks SDL for elsewhere: 8 bits a colour, double
    // buffered, depth 24 and stencil 8; of those, the one on the window's own visual.
    const int wanted[] = {GLX_X_RENDERABLE,
                          True,
                          GLX_DRAWABLE_TYPE,
                          GLX_WINDOW_BIT,
                          GLX_RENDER_TYPE,
                          GLX_RGBA_BIT,
                          GLX_RED_SIZE,
                          8,
                          GLX_GREEN_SIZE,
                          8,
                          GLX_BLUE_SIZE,
                          8,
                          GLX_DEPTH_SIZE,
                          24,
                          GLX_STENCIL_SIZE,
                          8,
                          GLX_DOUBLEBUFFER,
                          True,
                          None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(h->display, screen, wanted, &count);
    const VisualID visual = XVisualIDFromVisual(attributes.visual);
    GLXFBConfig config = nullptr;
    // The sizes asked for are minimums, so several configurations can come back. The first on the
    // window's visual without multisampling wins; a null list leaves the count at 0 and the loop
    // does not run.
    for (int i = 0; i < count && !config; ++i) {
        int id = 0, samples = 0;
        glXGetFBConfigAttrib(h->display, configs[i], GLX_VISUAL_ID, &id);
        glXGetFBConfigAttrib(h->display, configs[i], GLX_SAMPLES, &samples);
        if (static_cast<VisualID>(id) == visual && samples == 0) config = configs[i];
    }
    // Frees only the array; the chosen configuration handle stays usable.
    if (configs) XFree(configs);
    if (!config) {
        error = "no GL configuration with depth and stencil on the window's visual";
        return nullptr;
    }
    const int version[] = {GLX_CONTEXT_MAJOR_VERSION_ARB,
                           3,
                           GLX_CONTEXT_MINOR_VERSION_ARB,
                           3,
                           GLX_CONTEXT_PROFILE_MASK_ARB,
                           GLX_CONTEXT_CORE_PROFILE_BIT_ARB,
                           None};
    // X errors arrive late and the handler is process-wide. This first sync delivers errors of
    // earlier requests to the old handler; the one after the creation brings in its own errors
    // before the old handler returns.
    XSync(h->display, False);
    g_x_error = 0;
    auto* previous = XSetErrorHandler(note_x_error);
    h->context = glXCreateContextAttribsARB(h->display, config, nullptr, True, version);
    XSync(h->display, False);
    XSetErrorHandler(previous);
    if (!h->context || g_x_error) {
        // A non-null context can still come with an X error, and is then given up.
        if (h->context) glXDestroyContext(h->display, h->context);
        error =
            "cannot make an OpenGL 3.3 core context (X error " + std::to_string(g_x_error) + ")";
        return nullptr;
    }
    if (!glXMakeCurrent(h->display, h->window, h->context)) {
        glXDestroyContext(h->display, h->context);
        error = "cannot make the GL context current on the window";
        return nullptr;
    }
    // From now on GL draws every frame: the server need not paint the window's background under
    // it when it is uncovered or resized.
    XSetWindowBackgroundPixmap(h->display, h->window, None);
    return std::unique_ptr<GlxContext>(new GlxContext(std::move(h)));
}

GlxContext::GlxContext(std::unique_ptr<Handles> handles) : handles_(std::move(handles)) {}

GlxContext::~GlxContext() {
    // Released first, because GLX puts off destroying a context while it is current. The display
    // must still be open here.
    glXMakeCurrent(handles_->display, None, nullptr);
    glXDestroyContext(handles_->display, handles_->context);
}

void GlxContext::swap() {
    glXSwapBuffers(handles_->display, handles_->window);
}

bool GlxContext::set_swap_interval(int interval) {
    Display* d = handles_->display;
    const int screen = handles_->screen;
    // The EXT call returns nothing to check, so it counts as done. The MESA and SGI calls act on
    // the current context and answer 0 on success.
    if (epoxy_has_glx_extension(d, screen, "GLX_EXT_swap_control")) {
        glXSwapIntervalEXT(d, handles_->window, interval);
        return true;
    }
    if (epoxy_has_glx_extension(d, screen, "GLX_MESA_swap_control"))
        return glXSwapIntervalMESA(static_cast<unsigned>(interval)) == 0;
    // SGI's call rejects 0, so it is tried only for a positive interval.
    if (interval > 0 && epoxy_has_glx_extension(d, screen, "GLX_SGI_swap_control"))
        return glXSwapIntervalSGI(interval) == 0;
    return interval == 0;
}

}  // namespace render
