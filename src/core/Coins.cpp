/*
 * Keeps the coin balance in the saved store; set does the clamping, and add and spend both store
 * through it.
 */
#include "Coins.h"

#include <algorithm>

#include "core/SavedKeys.h"

namespace coins {

std::int32_t balance() {
    return saved::get_int(key::coins);
}

std::int32_t set(std::int64_t value) {
    const auto stored = static_cast<std::int32_t>(std::clamp<std::int64_t>(value, 0, max_balance));
    saved::set_int(key::coins, stored);
    return stored;
}

std::int32_t add(std::int64_t amount) {
    // Summed in 64 bits, so 2147483647 + 1 reaches the clamp unwrapped and is stored as
    // 2147483647.
    return set(static_cast<std::int64_t>(balance()) + amount);
}

bool spend(std::int32_t price) {
    if (balance() < price) return false;
    add(-static_cast<std::int64_t>(price));
    return true;
}

}  // namespace coins
