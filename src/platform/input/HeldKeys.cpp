/*
 * Runs the held key names through the binding table and the reader at each input step, and writes
 * the result to the engine's DriveInput.
 */
#include "HeldKeys.h"

#include <memory>

namespace engine {

HeldKeys& HeldKeys::of(Engine& engine) {
    if (auto* keys = engine.find_system<HeldKeys>()) return *keys;
    // Plain `new`, since std::make_unique cannot reach the private constructor.
    return engine.own_system(std::unique_ptr<HeldKeys>(new HeldKeys(engine)));
}

bool HeldKeys::known(const std::string& key) {
    for (const DriveBinding& b : drive_bindings())
        for (const char* name : b.keys)
            if (name && key == name) return true;
    return false;
}

void HeldKeys::input() {
    DeviceFrame frame;
    for (const DriveBinding& b : drive_bindings())
        for (const char* name : b.keys)
            if (name && held_.count(name)) frame.key_of(b.action) = true;
    DriveInput& drive = DriveInput::of(engine_);
    float tilt = drive.tilt;  // the motion sensor is no key: a script's tilt stays
    // Replaces every field, and the reader leaves tilt at 0, hence the copy taken before.
    drive = reader_.read(frame);
    drive.tilt = tilt;
}

}  // namespace engine
