#pragma once
// The player's coin balance, the saved "coins". Every change to it goes through here, so that no
// grant, reward or purchase can wrap it: a balance always stays inside 0 .. 2147483647, and a
// sum that would leave that range stops at its edge.

#include <cstdint>

namespace coins {

inline constexpr std::int32_t max_balance = 2147483647;

// The saved balance, read afresh (never a label's copy of it).
std::int32_t balance();

// Stores `value` clamped into 0 .. max_balance and returns what was stored.
std::int32_t set(std::int64_t value);

// Adds `amount` (negative to take coins away) with saturation; returns the new balance.
std::int32_t add(std::int64_t amount);

// Takes `price` coins when the saved balance covers it (a balance equal to the price is enough);
// false, and nothing changed, when it does not.
bool spend(std::int32_t price);

}  // namespace coins
