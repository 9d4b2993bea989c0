/*
 * Holds the table that ties each driving action to its keys, gamepad input and labels, and turns
 * one frame of device state into a DriveInput. An action's enum number indexes the table and both
 * arrays of DeviceFrame, so all three share one order. The reader also compares each frame with
 * the presses it kept from the one before, so it expects one read per frame.
 */
#include "Bindings.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace engine {

namespace {

// In DriveAction order.
constexpr std::array<DriveBinding, kDriveActions> kBindings = {{
    {DriveAction::accelerate,
     "Accelerate",
     {"W", "Up"},
     "righttrigger",
     "Right trigger",
     {"GO pedal", "GO pedal", "GO pedal"}},
    {DriveAction::brake_reverse,
     "Brake, then reverse",
     {"S", "Down"},
     "lefttrigger",
     "Left trigger",
     {"BRAKE pedal", "BRAKE pedal", "BRAKE pedal"}},
    {DriveAction::steer_left,
     "Steer left",
     {"A", "Left"},
     "-leftx",
     "Left stick left",
     {"< button", "Turn the wheel left", "Tilt the phone left"}},
    {DriveAction::steer_right,
     "Steer right",
     {"D", "Right"},
     "+leftx",
     "Left stick right",
     {"> button", "Turn the wheel right", "Tilt the phone right"}},
    {DriveAction::hand_brake,
     "Hand brake",
     {"Space", nullptr},
     "a",
     "A button",
     {"P button", "P button", "P button"}},
    {DriveAction::horn,
     "Horn",
     {"H", nullptr},
     "b",
     "B button",
     {"HORN button", "HORN button", "HORN button"}},
    {DriveAction::reset,
     "Back on the road",
     {"R", nullptr},
     "y",
     "Y button",
     {"Reset button", "Reset button", "Reset button"}},
    {DriveAction::camera_view,
     "Camera view",
     {"C", nullptr},
     "x",
     "X button",
     {"View button", "View button", "View button"}},
}};

// Checked at compile time because lookups go by index, not by search. A forgotten last row fails
// too: it is zero-filled, and its action 0 does not match index 7.
constexpr bool in_action_order() {
    for (size_t i = 0; i < kBindings.size(); ++i)
        if (static_cast<size_t>(kBindings[i].action) != i) return false;
    return true;
}
static_assert(in_action_order(), "the binding table lists the actions in their order");

}  // namespace

std::span<const DriveBinding> drive_bindings() {
    return kBindings;
}

// No range check: `action` must be one of the enumerators.
const DriveBinding& binding_of(DriveAction action) {
    return kBindings[static_cast<size_t>(action)];
}

// A missing second key is skipped before the separator is added, so the hand brake reads "Space"
// and not "Space / ".
std::string keys_label(const DriveBinding& binding) {
    std::string out;
    for (const char* k : binding.keys) {
        if (!k) continue;
        if (!out.empty()) out += " / ";
        out += k;
    }
    return out;
}

// With zone 0.15, a value of 0.575 gives (0.575 - 0.15) / 0.85 = 0.5, and -0.575 gives -0.5. The
// test is written as a negation because comparisons with NaN are false, and a zone of 1 would
// divide by zero.
float past_dead_zone(float value, float zone) {
    float size = std::fabs(value);
    if (!(size > zone) || zone >= 1) return 0;  // NaN from a broken device reads as rest
    float share = std::min(1.0f, (size - zone) / (1 - zone));
    return value < 0 ? -share : share;
}

DriveInput DriveInputReader::read(const DeviceFrame& frame) {
    // The strength of one action, 0..1. The form of the gamepad name picks the rule: a sign means
    // a stick half, a "trigger" ending a trigger, anything else a button that counts as pressed
    // above 0.5. A held key overrides the pad with full strength.
    auto amount = [&](DriveAction a) {
        auto i = static_cast<size_t>(a);
        const char* pad = kBindings[i].gamepad;
        bool analog = pad[0] == '-' || pad[0] == '+' || std::string_view(pad).ends_with("trigger");
        float zone = pad[0] == '-' || pad[0] == '+' ? kStickDeadZone : kTriggerDeadZone;
        float raw = std::clamp(frame.pad[i], 0.0f, 1.0f);
        float from_pad = analog ? past_dead_zone(raw, zone) : (raw > 0.5f ? 1.0f : 0.0f);
        return frame.key[i] ? 1.0f : from_pad;
    };
    DriveInput out;
    // Opposite actions cancel: W and S held together give 1 - 1 = 0.
    out.throttle = amount(DriveAction::accelerate) - amount(DriveAction::brake_reverse);
    out.steer = amount(DriveAction::steer_right) - amount(DriveAction::steer_left);
    // One held steering key is enough to make the steering count as digital, even if the stick is
    // pushed as well.
    out.steer_analog = !frame.key_of_const(DriveAction::steer_left) &&
                       !frame.key_of_const(DriveAction::steer_right) && out.steer != 0;
    // No tilt: keys and sticks steer in every scheme, the tilt scheme's too (standing in for the
    // tilt as well, they would steer twice).
    out.hand_brake = amount(DriveAction::hand_brake) > 0;
    bool reset = amount(DriveAction::reset) > 0, horn = amount(DriveAction::horn) > 0;
    bool view = amount(DriveAction::camera_view) > 0;
    // Compared with the previous frame before that is overwritten: a button held for three frames
    // gives true, false, false.
    out.reset = reset && !reset_held_;
    out.horn = horn && !horn_held_;
    reset_held_ = reset;
    horn_held_ = horn;
    out.next_view = view && !view_held_;
    view_held_ = view;
    return out;
}

}  // namespace engine
