#include "LoadingFrame.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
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
    const char* system = SDL_GetCurrentVideoDriver();
    if (!system || std::string(system) != "x11") return false;
    // The window's own pixels, not a texture behind SDL's renderer: that would take GL.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Surface* screen = SDL_GetWindowSurface(window);
    if (!screen) {
        logging::debug("no window surface for the loading frame: ", SDL_GetError());
        return false;
    }
    if (!picture) {
        SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 0, 0, 0));
        return SDL_UpdateWindowSurface(window) == 0;
    }
    const auto* corner = picture->rgba.data();
    SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, corner[0], corner[1], corner[2]));
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint8_t*>(picture->rgba.data()), picture->width, picture->height, 32,
        picture->width * 4, SDL_PIXELFORMAT_RGBA32);
    if (source) {
        SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
        PictureSpot at =
            loading_picture_spot(picture->width, picture->height, screen->w, screen->h);
        // Surfaces count rows from the top.
        SDL_Rect spot{at.x0, screen->h - at.y1, at.x1 - at.x0, at.y1 - at.y0};
        if (spot.w == picture->width && spot.h == picture->height)
            SDL_BlitSurface(source, nullptr, screen, &spot);
        else
            SDL_BlitScaled(source, nullptr, screen, &spot);
        SDL_FreeSurface(source);
    }
    return SDL_UpdateWindowSurface(window) == 0;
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
