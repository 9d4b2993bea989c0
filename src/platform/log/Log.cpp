#include "Log.h"

#include <cstdio>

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
