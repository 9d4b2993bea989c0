#include "DriveSettings.h"

#include <cmath>
#include <cstdio>

#include "core/Ranges.h"
#include "core/SavedKeys.h"
#include "platform/log/Log.h"
#include "platform/vehicle/Vehicle.h"

namespace {

float saved_sensitivity(const char* k) {
    return ranges::sensitivity(k, saved::has(k), saved::get_float(k));
}

}  // namespace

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
    if (!known_key()) return;
    float next = value + (up == 1 ? ranges::kSensitivityStep : -ranges::kSensitivityStep);
    // Whole steps from the default, whatever an older save held.
    next = ranges::kDefaultSensitivity +
           std::round((next - ranges::kDefaultSensitivity) / ranges::kSensitivityStep) *
               ranges::kSensitivityStep;
    value = std::fmin(ranges::kMaxSensitivity, std::fmax(ranges::kMinSensitivity, next));
    saved::set_float(key, value);
    show();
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
