/*
 * Corrects unusable numbers read from the save and logs each correction; the saved value itself is
 * not rewritten.
 */
#include "Ranges.h"

#include <algorithm>
#include <cmath>

#include "platform/log/Log.h"

namespace ranges {

std::int32_t level_to_play(const char* key, std::int32_t saved) {
    if (saved >= 1) return saved;
    logging::warn("saved \"", key, "\" is ", saved, ", not a level; playing level 1");
    return 1;
}

std::int32_t open_up_to(const char* key, std::int32_t saved) {
    if (saved >= 1) return saved;
    logging::warn("saved \"", key, "\" is ", saved, "; level 1 stays open");
    return 1;
}

float sensitivity(const char* key, bool saved, float value) {
    if (!saved) return kDefaultSensitivity;
    // Must come before the clamp: NaN compares false with both limits and would pass through.
    // Infinity also gives the default 1, not the limit 2.
    if (!std::isfinite(value)) {
        logging::warn("saved \"", key, "\" is not a number; using ", kDefaultSensitivity);
        return kDefaultSensitivity;
    }
    // A saved 3 becomes 2 and is logged; 0.5 is kept silently.
    float kept = std::clamp(value, kMinSensitivity, kMaxSensitivity);
    if (kept != value)
        logging::warn("saved \"", key, "\" is ", value, "; using ", kept, " (", kMinSensitivity,
                      " to ", kMaxSensitivity, ")");
    return kept;
}

}  // namespace ranges
