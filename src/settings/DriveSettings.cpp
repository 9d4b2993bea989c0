/*
 * Carries the two sensitivities between the save and the places that use them. A settings row
 * loads its value on activation; the step buttons and a finger on the track then both end in
 * set_value, which snaps, clamps, saves and redraws. On a level's controls, the other component
 * reads the same saved keys and copies them into the scheme beside it.
 */
#include "DriveSettings.h"

#include <cmath>
#include <cstdio>

#include "core/Ranges.h"
#include "core/SavedKeys.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/ui/UiLayout.h"
#include "platform/vehicle/Vehicle.h"

namespace {

// Whether the key exists is passed along with its value, so an absent save can be told from a
// stored number.
float saved_sensitivity(const char* k) {
    return ranges::sensitivity(k, saved::has(k), saved::get_float(k));
}

}  // namespace

// Guards both loading and saving: a row with another key logs an error on activation and never
// writes to the save.
bool SensitivitySetting::known_key() const {
    return key == key::steering_sensitivity || key == key::tilt_sensitivity;
}

void SensitivitySetting::on_activate() {
    if (!known_key()) {
        logging::error(object().path(), ": SensitivitySetting key \"", key,
                       "\" is not a sensitivity");
        return;
    }
    value = saved_sensitivity(key.c_str());
    show();
}

void SensitivitySetting::step(int up) {
    set_value(value + (up == 1 ? ranges::kSensitivityStep : -ranges::kSensitivityStep));
}

void SensitivitySetting::set_value(float v) {
    // A NaN would come out of the fmin/fmax clamp below as the lowest value and be saved.
    if (!known_key() || !std::isfinite(v)) return;
    // Whole steps from the default, whatever an older save held.
    float next = ranges::kDefaultSensitivity +
                 std::round((v - ranges::kDefaultSensitivity) / ranges::kSensitivityStep) *
                     ranges::kSensitivityStep;
    next = std::fmin(ranges::kMaxSensitivity, std::fmax(ranges::kMinSensitivity, next));
    // A drag within one step writes nothing, yet a key not saved before is written even when the
    // value is unchanged.
    if (next == value && saved::has(key)) return;
    value = next;
    saved::set_float(key, value);
    show();
}

void SensitivitySetting::on_frame() {
    engine::Object* t = track.get();
    if (!t || !t->active_in_hierarchy()) return;
    const engine::Input& in = engine::Input::get();
    const engine::Touch* touch = nullptr;
    // With several fingers the last one in the list that began or moved wins; a resting finger is
    // passed over.
    for (int i = 0; i < in.touch_count(); ++i) {
        auto phase = in.touch(i).phase;
        if (phase == engine::TouchPhase::began || phase == engine::TouchPhase::moved)
            touch = &in.touch(i);
    }
    if (!touch) return;
    // Only a touch that reaches the track (nothing covers it there) moves the slider.
    auto items = ui::layout_ui(engine::engine().scene(), in.screen_width(), in.screen_height());
    engine::Object* top = ui::top_at(items, touch->position.x, touch->position.y);
    bool on_track = false;
    // The topmost item may be a child of the track, so its parents are climbed until the track is
    // met.
    for (engine::Object* o = top; o && !on_track; o = o->parent()) on_track = o == t;
    if (!on_track) return;
    // The width check keeps the division below from a zero width. A share of 0.5 asks for the
    // middle of the range, which set_value then snaps to a step.
    for (const ui::UiItem& item : items)
        if (item.object == t && item.rect.w > 0) {
            float share = (touch->position.x - item.rect.x) / item.rect.w;
            set_value(ranges::kMinSensitivity +
                      share * (ranges::kMaxSensitivity - ranges::kMinSensitivity));
            return;
        }
}

void SensitivitySetting::show() {
    if (auto* b = bar.get())
        b->set_fill((value - ranges::kMinSensitivity) /
                    (ranges::kMaxSensitivity - ranges::kMinSensitivity));
    if (auto* t = value_txt.get()) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%.2f", value);
        t->text = buf;
    }
}

void SensitivitySetting::reflect(engine::ClassBuilder<SensitivitySetting>& c) {
    c.field("key", &SensitivitySetting::key)
        .field("track", &SensitivitySetting::track)
        .field("bar", &SensitivitySetting::bar)
        .field("value_txt", &SensitivitySetting::value_txt)
        .field("value", &SensitivitySetting::value)
        .op("step", &SensitivitySetting::step);
}

void DriveSettings::on_activate() {
    auto* scheme = object().get_component<engine::MobileControlScheme>();
    if (!scheme) {
        logging::warn(object().path(), ": DriveSettings has no MobileControlScheme beside it");
        return;
    }
    scheme->steering_sensitivity = saved_sensitivity(key::steering_sensitivity);
    scheme->tilt_sensitivity = saved_sensitivity(key::tilt_sensitivity);
}

void DriveSettings::reflect(engine::ClassBuilder<DriveSettings>&) {}
