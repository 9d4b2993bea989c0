#pragma once
// The driving controls and what works each of them: keys, a gamepad input and the on-screen
// control of each touch scheme. This one table is what the desktop build reads the keyboard and
// gamepad by and what the controls page in the settings lists, so the two cannot disagree.
//
// Keys are SDL key names ("W", "Up", "Space"). A gamepad input is an SDL game controller name:
// a button ("a", "b", "x", "y", "back", "start", ...), a trigger ("lefttrigger",
// "righttrigger") or a half of a stick axis ("-leftx" is the left stick pushed left, "+leftx"
// pushed right).

#include <array>
#include <span>
#include <string>

#include "DriveInput.h"

namespace engine {

enum class DriveAction {
    accelerate,
    brake_reverse,
    steer_left,
    steer_right,
    hand_brake,
    horn,
    reset,
    camera_view
};
inline constexpr int kDriveActions = 8;

// The touch schemes as the settings and the pause menu number them (saved "controls").
inline constexpr int kTouchSchemes = 3;
inline constexpr std::array<const char*, kTouchSchemes> kTouchSchemeNames = {"Buttons", "Wheel",
                                                                             "Tilt"};

struct DriveBinding {
    DriveAction action;
    const char* name;                              // as the controls page shows it
    std::array<const char*, 2> keys;               // nullptr where there is no second key
    const char* gamepad;                           // SDL name, see above
    const char* gamepad_label;                     // as the controls page shows it
    std::array<const char*, kTouchSchemes> touch;  // per touch scheme; nullptr: none on screen
};

std::span<const DriveBinding> drive_bindings();
const DriveBinding& binding_of(DriveAction action);
// "W / Up": a binding's keys as a player reads them.
std::string keys_label(const DriveBinding& binding);

// The dead zones: a stick rests near but not at zero, a trigger near but not at its end.
inline constexpr float kStickDeadZone = 0.15f;
inline constexpr float kTriggerDeadZone = 0.05f;
// 0 inside the dead zone, rising from there to 1 at full deflection (the sign kept), so the
// control answers smoothly from the zone's edge instead of jumping to its width.
float past_dead_zone(float value, float zone);

// One frame of the devices, by action: whether a key of it is held, and its gamepad input's
// raw value (a button 0 or 1, a trigger or stick half 0..1 before its dead zone).
struct DeviceFrame {
    std::array<bool, kDriveActions> key{};
    std::array<float, kDriveActions> pad{};
    bool& key_of(DriveAction a) { return key[static_cast<size_t>(a)]; }
    float& pad_of(DriveAction a) { return pad[static_cast<size_t>(a)]; }
    bool key_of_const(DriveAction a) const { return key[static_cast<size_t>(a)]; }
};

// Turns the devices into what they ask of the bus. Keeps the last frame's presses, so reset,
// horn and the camera's view fire once per press however long it is held.
class DriveInputReader {
  public:
    DriveInput read(const DeviceFrame& frame);

  private:
    bool reset_held_ = false;
    bool horn_held_ = false;
    bool view_held_ = false;
};

}  // namespace engine
