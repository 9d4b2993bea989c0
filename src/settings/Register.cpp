/*
 * Registers the settings components, each under the string that equals its class name.
 */
#include "ControlsPage.h"
#include "DriveSettings.h"
#include "platform/engine/Reflection.h"

void register_settings_classes(engine::Registry& registry) {
    registry.add<SensitivitySetting>("SensitivitySetting");
    registry.add<DriveSettings>("DriveSettings");
    registry.add<ControlsPage>("ControlsPage");
}
