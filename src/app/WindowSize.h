#pragma once
// The window's size as the player gives it on the command line: "1280x720".

#include <string>

struct WindowSize {
    int width = 0;
    int height = 0;
};

// The smallest and largest windows the game opens; the interface is laid out for 1280x720 and
// stays readable down to the smallest.
inline constexpr WindowSize kSmallestWindow{320, 240};
inline constexpr WindowSize kLargestWindow{16384, 16384};

// Reads "WIDTHxHEIGHT" (an `x` or `X` between two whole numbers, nothing else). On bad input
// returns false and says why in `error`.
bool parse_window_size(const std::string& text, WindowSize& size, std::string& error);
