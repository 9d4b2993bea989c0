#pragma once
// The steering and tilt sensitivities: a row of the settings panel for each, and the reading of
// both as a level starts.

#include <string>

#include "platform/engine/Engine.h"
#include "platform/ui/Ui.h"

// One row of the settings panel, a slider: softer and louder buttons step the saved value by
// ranges::kSensitivityStep within its range, and a touch or drag along the track sets it to the
// step under the finger; the bar and the text show it.
class SensitivitySetting : public engine::Component {
  public:
    std::string key;                     // key::steering_sensitivity or key::tilt_sensitivity
    engine::ObjRef track;                // the slider's track: its left end the lowest value
    engine::CompRef<engine::Image> bar;  // filled from the lowest value (empty) to the highest
    engine::CompRef<engine::Text> value_txt;
    float value = 1;  // what the row shows (the saved value, or the default)

    void on_activate() override;  // reads the save again: each opening shows what is kept
    void on_frame() override;     // a touch on the track
    void step(int up);            // 1 one step up, 0 one step down; saves it
    void set_value(float v);      // to the nearest step within the range; saves it

    static void reflect(engine::ClassBuilder<SensitivitySetting>& c);

  private:
    bool known_key() const;
    void show();
};

// On a level's on-screen controls (with their MobileControlScheme): as they come up at the
// level's start, the saved sensitivities go into the scheme, which the bus reads them from.
class DriveSettings : public engine::Component {
  public:
    void on_activate() override;
    static void reflect(engine::ClassBuilder<DriveSettings>& c);
};
