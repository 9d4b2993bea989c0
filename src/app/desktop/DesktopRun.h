#pragma once
// Runs a Game in a window on real time: the desktop loop of `zorvane` without --headless.

#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "app/Game.h"

struct DesktopRunOptions {
    int width = 1280;
    int height = 720;
    bool vsync = true;
    // Game seconds from launch (the engine's unscaled clock) and a PNG file.
    std::vector<std::pair<double, std::string>> screenshots;
    // Game seconds, then window pixels from the top-left: a left click sent through SDL's queue.
    std::vector<std::tuple<double, int, int>> clicks;
    double quit_after = -1;  // game seconds; below 0: until the window closes or the game quits
    // Print frames per second and frame-time percentiles at exit, the first second left out.
    bool stats = false;
    // Game seconds left out of the statistics at the start (load, warm-up, intro screens).
    double stats_after = 1;
    // When set, every frame's game time and length in milliseconds go to this file, one a line.
    std::string frame_times_file;
};

// Starts SDL's video ahead of the window (see render::DesktopPlatform::start_video). Throws
// std::runtime_error.
void start_window_system();

// Opens the window, lets `open_first_scene` load the first scene (with the window's audio in
// place) and plays until the end. Returns the exit code.
int run_desktop(Game& game, const DesktopRunOptions& options,
                const std::function<bool()>& open_first_scene);

// Runs an automation script with the window open (each frame is drawn; `screenshot` works, and
// so do the options' timed screenshots and clicks, on the script's game time). Returns the
// script's exit code, else 1 when a timed screenshot failed or the script ended before it.
int run_script_in_window(Game& game, const DesktopRunOptions& options,
                         const std::function<int()>& run_script);

// The frame statistics that --stats prints, from the frame times in seconds.
struct FrameStats {
    size_t frames = 0;
    double fps = 0;
    double p50_ms = 0;
    double p99_ms = 0;
};
FrameStats frame_stats(std::vector<double> frame_seconds, double wall_seconds);
