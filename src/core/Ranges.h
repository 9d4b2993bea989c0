#pragma once
// Level and unlock numbers read from the save stay usable whatever the save holds: a number
// raised by one stops at the integer limit instead of wrapping, and a level to play below 1 is
// level 1. Each reader still decides what a number past its last level means (the menu, for the
// level start-ups). Sensitivities read from the save stay within their range.

#include <cstdint>
#include <limits>

namespace ranges {

// `n + 1`, except at the integer limit, where it stays.
constexpr std::int32_t one_more(std::int32_t n) {
    return n == std::numeric_limits<std::int32_t>::max() ? n : n + 1;
}

// The level a start-up plays for a saved chosen level: level 1 for anything below 1 (an absent
// key, a damaged value). Logs the correction.
std::int32_t level_to_play(const char* key, std::int32_t saved);

// The highest open level of a grid for a saved unlock value: level 1 is always open.
std::int32_t open_up_to(const char* key, std::int32_t saved);

// The steering and tilt sensitivities: what the settings panel offers and a level applies.
inline constexpr float kMinSensitivity = 0.5f;
inline constexpr float kMaxSensitivity = 2.0f;
inline constexpr float kSensitivityStep = 0.25f;
inline constexpr float kDefaultSensitivity = 1.0f;

// The sensitivity to use for a saved value: the default when there is none, else the value
// brought within the range (a damaged value, NaN included, is logged).
float sensitivity(const char* key, bool saved, float value);

}  // namespace ranges
