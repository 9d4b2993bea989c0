#include "LoadingFrame.h"

#include <SDL_syswm.h>
#include <X11/Xutil.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/log/Log.h"

namespace render {

std::optional<picture::Picture> read_loading_picture(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        logging::warn("no loading picture at ", file.string(), "; the loading frame is plain");
        return std::nullopt;
    }
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::string error;
    auto picture = picture::decode_png(bytes, error);
    if (!picture || picture->width <= 0 || picture->height <= 0) {
        logging::warn("the loading picture ", file.string(), " cannot be read (", error,
                      "); the loading frame is plain");
        return std::nullopt;
    }
    return picture;
}

PictureSpot loading_picture_spot(int picture_w, int picture_h, int width, int height) {
    float scale = std::max(1.0f, static_cast<float>(height) / 720);
    scale = std::min({scale, static_cast<float>(width) / static_cast<float>(picture_w),
                      static_cast<float>(height) / static_cast<float>(picture_h)});
    int w = static_cast<int>(std::lround(static_cast<float>(picture_w) * scale));
    int h = static_cast<int>(std::lround(static_cast<float>(picture_h) * scale));
    int x0 = (width - w) / 2, y0 = (height - h) / 2;
    return {x0, y0, x0 + w, y0 + h};
}

bool show_loading_frame_as_pixels(SDL_Window* window, const picture::Picture* picture) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    Display* display = info.info.x11.display;
    const Window xwindow = info.info.x11.window;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, xwindow, &attributes)) return false;
    Visual* visual = attributes.visual;
    // Pixels hold the colour channels in fixed places (SDL gives a DirectColor window a straight
    // colour ramp).
    if ((visual->c_class != TrueColor && visual->c_class != DirectColor) || visual->red_mask == 0 ||
        visual->green_mask == 0 || visual->blue_mask == 0)
        return false;
    // A colour into the visual's pixel: each 8-bit channel scaled into its mask.
    auto pixel = [visual](const std::uint8_t* rgb) {
        unsigned long out = 0;
        const unsigned long masks[3] = {visual->red_mask, visual->green_mask, visual->blue_mask};
        for (int c = 0; c < 3; ++c) {
            const unsigned long mask = masks[c];
            const unsigned long low = mask & ~(mask - 1);
            out |= (static_cast<unsigned long>(rgb[c]) * (mask / low) / 255 * low) & mask;
        }
        return out;
    };
    // The window's background is the frame's colour: the server fills it, and no window-sized
    // buffer is made on this side. Only the picture's own pixels travel.
    static constexpr std::uint8_t kBlack[3] = {0, 0, 0};
    XSetWindowBackground(display, xwindow, pixel(picture ? picture->rgba.data() : kBlack));
    XClearWindow(display, xwindow);
    const PictureSpot at = picture ? loading_picture_spot(picture->width, picture->height,
                                                          attributes.width, attributes.height)
                                   : PictureSpot{0, 0, 0, 0};
    const int w = at.x1 - at.x0, h = at.y1 - at.y0;
    if (w > 0 && h > 0) {
        XImage* image =
            XCreateImage(display, visual, static_cast<unsigned>(attributes.depth), ZPixmap, 0,
                         nullptr, static_cast<unsigned>(w), static_cast<unsigned>(h), 32, 0);
        if (image) {
            image->data = static_cast<char*>(
                std::malloc(static_cast<size_t>(image->bytes_per_line) * static_cast<size_t>(h)));
            if (image->data) {
                // Nearest picture pixel for each window pixel (the same picture pixel for each
                // when the picture lands at its own size).
                for (int y = 0; y < h; ++y) {
                    const int sy = static_cast<int>((2 * static_cast<long>(y) + 1) *
                                                    picture->height / (2 * h));
                    for (int x = 0; x < w; ++x) {
                        const int sx = static_cast<int>((2 * static_cast<long>(x) + 1) *
                                                        picture->width / (2 * w));
                        const auto* rgb =
                            picture->rgba.data() +
                            (static_cast<size_t>(sy) * static_cast<size_t>(picture->width) +
                             static_cast<size_t>(sx)) *
                                4;
                        XPutPixel(image, x, y, pixel(rgb));
                    }
                }
                GC gc = XCreateGC(display, xwindow, 0, nullptr);
                // Window rows count from the top, the spot's from the bottom.
                XPutImage(display, xwindow, gc, image, 0, 0, at.x0, attributes.height - at.y1,
                          static_cast<unsigned>(w), static_cast<unsigned>(h));
                XFreeGC(display, gc);
            }
            XDestroyImage(image);  // frees the pixels too
        }
    }
    // On the screen before the caller says so.
    XSync(display, False);
    return true;
}

void draw_loading_frame(const picture::Picture* picture, int width, int height) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (!picture) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    const auto* corner = picture->rgba.data();
    glClearColor(corner[0] / 255.0f, corner[1] / 255.0f, corner[2] / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // The picture as a texture behind a framebuffer of its own, copied into the window scaled.
    unsigned texture = 0, source = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, picture->width, picture->height, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, picture->rgba.data());
    glGenFramebuffers(1, &source);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    if (glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        PictureSpot at = loading_picture_spot(picture->width, picture->height, width, height);
        // The picture's rows come top first, GL's bottom first: copied upside down.
        glBlitFramebuffer(0, 0, picture->width, picture->height, at.x0, at.y1, at.x1, at.y0,
                          GL_COLOR_BUFFER_BIT, GL_LINEAR);
    } else {
        logging::warn("the loading picture cannot be copied into the window; the frame is plain");
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &source);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &texture);
}

}  // namespace render
