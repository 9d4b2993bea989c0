#pragma once
// Free-form debug lines to the platform log (stderr here, logcat on a phone). Nothing in the game
// reads them; they are for people.

#include <sstream>
#include <string_view>

namespace logging {

enum class Level { debug, info, warn, error };

// Lines below this level are dropped. Default: info.
void set_min_level(Level level);
Level min_level();
void write(Level level, std::string_view line);

// Seconds since this process was started (exec included), from the kernel's record of its start
// in clock ticks (so good to about 10 ms); negative when that cannot be read.
double seconds_since_launch();

// A debug line "start-up: WHAT at N ms" with the time since launch: the steps of the window
// build's start, shown with --verbose.
void startup_mark(std::string_view what);

template <typename... Args>
void line(Level level, const Args&... args) {
    if (level < min_level()) return;
    std::ostringstream out;
    (out << ... << args);
    write(level, out.str());
}

template <typename... Args>
void debug(const Args&... args) {
    line(Level::debug, args...);
}
template <typename... Args>
void info(const Args&... args) {
    line(Level::info, args...);
}
template <typename... Args>
void warn(const Args&... args) {
    line(Level::warn, args...);
}
template <typename... Args>
void error(const Args&... args) {
    line(Level::error, args...);
}

}  // namespace logging
