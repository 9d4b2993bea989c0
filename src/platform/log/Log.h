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
