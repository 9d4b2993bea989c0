#pragma once
// What the player's keyboard, gamepad and motion sensor ask of the bus, renderer-neutral. The
// desktop build fills it once a frame (before the physics steps); the vehicle package reads it
// beside the on-screen control scheme. Headless runs leave it at rest.
//
//   throttle   -1..1  accelerate (1) less brake-then-reverse (-1): keys or the triggers
//   steer      -1..1  -1 full left, 1 full right: keys or the left stick
//   brake       0..1  full brake, no throttle (no key of its own: the brake-then-reverse keys
//                     brake while the bus rolls forward)
//   hand_brake        held: the bus is held still and the engine does not drive it
//   tilt       -1..1  the accelerometer's sideways tilt for the tilt scheme (-1 left); 0 on
//                     desktop, where the keys and the stick steer in the tilt scheme too
// Which key or button does what is the binding table (Bindings.h).

namespace engine {

class Engine;

struct DriveInput {
    float throttle = 0;
    float steer = 0;
    float brake = 0;
    float tilt = 0;
    bool hand_brake = false;
    bool steer_analog = false;  // the steering came from a stick, not from keys
    bool reset = false;         // this frame only: put the bus back on the road
    bool horn = false;          // this frame only: sound the horn
    bool next_view = false;     // this frame only: the bus camera's next view

    // The one an engine keeps (made on first use, gone with the engine).
    static DriveInput& of(Engine& engine);
    // The current engine's: the one the desktop build writes.
    static DriveInput& device();
};

}  // namespace engine
