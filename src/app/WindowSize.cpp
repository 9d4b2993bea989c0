/*
 * Turns the window size text into two numbers, checking first its form and then its range, and
 * writes the caller's size only when both pass.
 */
#include "WindowSize.h"

#include <charconv>

namespace {

bool read_number(const std::string& text, size_t from, size_t to, int& out) {
    if (from >= to) return false;
    const char* first = text.data() + from;
    const char* last = text.data() + to;
    auto [end, ec] = std::from_chars(first, last, out);
    // from_chars stops at the first non-digit, so "720p" ends early and fails; overflow sets `ec`,
    // and "-5" parses but is refused for its sign.
    return ec == std::errc{} && end == last && *first != '-' && *first != '+';
}

}  // namespace

bool parse_window_size(const std::string& text, WindowSize& size, std::string& error) {
    // The first x splits the text: "1x2x3" leaves "2x3" as the height, which read_number refuses.
    const size_t x = text.find_first_of("xX");
    WindowSize read;
    if (x == std::string::npos || !read_number(text, 0, x, read.width) ||
        !read_number(text, x + 1, text.size(), read.height)) {
        error = "window size \"" + text + "\" is not WIDTHxHEIGHT in pixels, e.g. 1280x720";
        return false;
    }
    if (read.width < kSmallestWindow.width || read.height < kSmallestWindow.height ||
        read.width > kLargestWindow.width || read.height > kLargestWindow.height) {
        error = "window size " + text + " is outside " + std::to_string(kSmallestWindow.width) +
                "x" + std::to_string(kSmallestWindow.height) + " to " +
                std::to_string(kLargestWindow.width) + "x" + std::to_string(kLargestWindow.height);
        return false;
    }
    size = read;
    return true;
}
