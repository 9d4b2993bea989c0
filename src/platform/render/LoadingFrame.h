#pragma once
// The frame the window shows while the game loads: the loading picture (content/ui/loading.png)
// in the middle of the window, on the colour of the picture's top-left pixel. It needs no shader
// and no font, so it is on screen long before the renderer and the first scene are ready.
//
// Under X11 it is put into the window as plain pixels as soon as the window exists, before the GL
// driver is even loaded: the window's background takes the frame's colour and only the picture's
// pixels go to the X server. A software GL driver compiles a shader for any copy or part-window
// clear, which would cost it more time than all the rest of the frame; the GL frames that follow
// simply replace those pixels. Elsewhere it is drawn with GL: a clear and one scaled copy of the
// picture.

#include <SDL.h>

#include <filesystem>
#include <optional>

#include "platform/picture/Picture.h"

namespace render {

// Reads the loading picture from a PNG file; nothing (logged) when it is missing or broken.
std::optional<picture::Picture> read_loading_picture(const std::filesystem::path& file);

// Where the picture lands in a window of `width` x `height` pixels: centred, one picture pixel a
// window pixel in a 1280x720 window, larger in proportion in a taller one, smaller when the
// window cannot hold it. Edges from the bottom-left.
struct PictureSpot {
    int x0, y0, x1, y1;
};
PictureSpot loading_picture_spot(int picture_w, int picture_h, int width, int height);

// Puts the loading frame into the window's pixels and onto the screen, when the window system is
// X11 and the window has a TrueColor visual. False (nothing drawn) anywhere else.
bool show_loading_frame_as_pixels(SDL_Window* window, const picture::Picture* picture);

// Draws the loading frame into the current GL context's window framebuffer (no swap). Without a
// picture the window is cleared to black.
void draw_loading_frame(const picture::Picture* picture, int width, int height);

}  // namespace render
