#pragma once
// The player's answer to the consent question, kept in a saved key of our own: the gate leaves
// "GDPR_CONSENT" at 1 after either answer, so that key cannot tell a decline from a yes. After
// a decline the game sends no analytics and asks the ad layer for non-personalised ads only.
// The key is `key::consent_answer` (core/SavedKeys.h).

#include <cstdint>

namespace consent {

// Records an answer of 1 (agree) or 0 (decline) and applies it; any other number records
// nothing and changes nothing.
void record(std::int32_t answer);

// Tells the ad and analytics layers what the saved answer allows.
void apply();

// False only after a recorded decline.
bool personal_data_allowed();

}  // namespace consent
