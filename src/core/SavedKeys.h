#pragma once
// The saved keys, each written once here, and short names for reading and writing them at any
// moment. Every key the game keeps between runs is one of these constants; code never spells a
// key as a literal. Keys are case-sensitive: `Parking_level` and `parking_level` are two keys.

#include <cstdint>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/store/ProgressStore.h"

namespace key {

// Consent gate.
inline constexpr const char* Privacy = "Privacy";
inline constexpr const char* GDPR_CONSENT = "GDPR_CONSENT";
// The player's own answer: 1 agreed, 0 declined; absent while unanswered (and in saves answered
// before the key existed, which keep analytics and personalised ads).
inline constexpr const char* consent_answer = "consent_answer";
// Economy and choices.
inline constexpr const char* coins = "coins";
inline constexpr const char* mode = "mode";
inline constexpr const char* controls = "controls";
inline constexpr const char* airstrike = "airstrike";
inline constexpr const char* gun_no = "gun_no";
// Levels: the chosen level and the highest unlocked level of each mode.
inline constexpr const char* level_no = "level_no";
inline constexpr const char* unlock_level = "unlock_level";
inline constexpr const char* snow_level = "snow_level";
inline constexpr const char* snowunlock_level = "snowunlock_level";
inline constexpr const char* parking_level = "parking_level";
inline constexpr const char* Parking_level = "Parking_level";
inline constexpr const char* race_level = "race_level";
// Modes opened by a rewarded video.
inline constexpr const char* unlock_mode = "unlock_mode";
inline constexpr const char* unlock_mode1 = "unlock_mode1";
inline constexpr const char* unlock_mode2 = "unlock_mode2";
// Audio levels and their copies.
inline constexpr const char* Sound = "Sound";
inline constexpr const char* Music = "Music";
inline constexpr const char* savesoundslider = "savesoundslider";
inline constexpr const char* savemusicslider = "savemusicslider";
// Profile.
inline constexpr const char* username = "username";
inline constexpr const char* setavater = "setavater";
inline constexpr const char* openusername_Panel = "openusername_Panel";
// Driving: how strongly the steering and the tilt answer (floats, 1 when absent; the settings
// panel steps them within ranges::kMinSensitivity..kMaxSensitivity and a level reads them as it
// starts).
inline constexpr const char* steering_sensitivity = "steering_sensitivity";
inline constexpr const char* tilt_sensitivity = "tilt_sensitivity";
// The desktop window: 1 full screen, 0 (or absent) windowed; F11 switches and saves it.
inline constexpr const char* fullscreen = "fullscreen";

}  // namespace key

namespace saved {

inline ProgressStore& store() {
    return engine::engine().store();
}
inline bool has(const std::string& key) {
    return store().has_key(key);
}
inline std::int32_t get_int(const std::string& key) {
    return store().get_int(key);
}
inline float get_float(const std::string& key) {
    return store().get_float(key);
}
inline std::string get_string(const std::string& key) {
    return store().get_string(key);
}
inline void set_int(const std::string& key, std::int32_t value) {
    store().set_int(key, value);
}
inline void set_float(const std::string& key, float value) {
    store().set_float(key, value);
}
inline void set_string(const std::string& key, const std::string& value) {
    store().set_string(key, value);
}

}  // namespace saved
