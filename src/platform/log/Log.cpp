/*
 * Prints labelled lines to stderr and measures the process's age from /proc. The minimum level is
 * one plain global, which line in the header tests before it builds any text; write itself prints
 * whatever it is given.
 */
#include "Log.h"

#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

namespace logging {
namespace {
Level g_min = Level::info;
const char* label(Level level) {
    switch (level) {
        case Level::debug:
            return "debug";
        case Level::info:
            return "info";
        case Level::warn:
            return "warn";
        case Level::error:
            return "error";
    }
    return "?";
}
}  // namespace

double seconds_since_launch() {
    std::ifstream file("/proc/self/stat");
    std::string text;
    if (!std::getline(file, text)) return -1;
    // The command name in brackets may hold spaces: fields are counted after its closing one.
    const size_t close = text.rfind(')');
    if (close == std::string::npos || close + 2 > text.size()) return -1;
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    unsigned long long start_ticks = 0;
    // Counting starts at 3 because the pid and the name lie before the cut; field 22 is the start
    // time in ticks since boot.
    for (int n = 3; n <= 22 && rest >> field; ++n)
        if (n == 22) start_ticks = std::strtoull(field.c_str(), nullptr, 10);
    timespec now{};
    long ticks = sysconf(_SC_CLK_TCK);
    // Like the start ticks, this clock runs on through suspend; 12345 ticks at 100 a second are
    // 123.45 s.
    if (start_ticks == 0 || ticks <= 0 || clock_gettime(CLOCK_BOOTTIME, &now) != 0) return -1;
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9 -
           static_cast<double>(start_ticks) / static_cast<double>(ticks);
}

void startup_mark(std::string_view what) {
    // Tested here as well, so a dropped line costs no read of /proc.
    if (Level::debug < min_level()) return;
    debug("start-up: ", what, " at ", static_cast<long>(seconds_since_launch() * 1000), " ms");
}

void set_min_level(Level level) {
    g_min = level;
}
Level min_level() {
    return g_min;
}
void write(Level level, std::string_view text) {
    std::fprintf(stderr, "[%s] %.*s\n", label(level), static_cast<int>(text.size()), text.data());
}

}  // namespace logging
