#pragma once
// What the player's keyboard, gamepad and motion sensor ask of the bus, renderer-neutral. The
// desktop build fills it once a frame (before the physics steps); the vehicle package reads it
// beside the on-screen control scheme. Headless runs leave it at rest.
//
//   throttle  -1..1   W / Up / right trigger = 1, S / Down / left trigger = -1 (brakes while
//                     rolling forward, then reverses)
//   steer     -1..1   A / Left = -1, D / Right = 1, or the left stick
//   brake      0..1   Space / a gamepad button: full brake, no throttle
//   tilt      -1..1   the accelerometer's sideways tilt for the tilt scheme (-1 left); on desktop
//                     the keyboard or stick steering stands in for it

namespace engine {

class Engine;

struct DriveInput {
    float throttle = 0;
    float steer = 0;
    float brake = 0;
    float tilt = 0;
    bool reset = false;  // R / the gamepad's Y, this frame only: put the bus back on the road

    // The one an engine keeps (made on first use, gone with the engine).
    static DriveInput& of(Engine& engine);
    // The current engine's: the one the desktop build writes.
    static DriveInput& device();
};

}  // namespace engine
