#pragma once
// SDL2_mixer and SDL2_ttf are not linked into the process: they are opened on first use (see
// LateLibraries.cpp), after the loading frame is on screen.

#include <thread>

namespace render {

// Opens both on a thread of its own, so that their loading goes on while the window opens and
// shows the loading frame; a call into either meanwhile waits for it. Join the thread before
// the process ends.
std::thread open_late_libraries_beside();

}  // namespace render
