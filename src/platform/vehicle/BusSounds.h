#pragma once
// The sounds a bus makes beside its engine note (VehicleController), from what its VehicleLooks
// on the same object shows, so what is heard and what is seen never disagree:
//
//   brake        the brakes bite (VehicleLooks.braking) at more than 10 km/h, once per braking
//                and not again within `brake_sound_gap` seconds (a driver feathering the pedal
//                squeals once); "brake_release", the air let out, when the bus then comes to
//                rest on them
//   door_open    the doors start to swing open (VehicleLooks.doors_open, which the stops set);
//                "door_close" when they start to shut. `chatter` (a looping source) plays while
//                they stand open: the passengers walking to and from the bus
//   board        an object tagged `passenger_tag` reaches the bus's trigger while the doors are
//                open (put this component before whatever retags a boarded passenger)
//   indicator    one tick each time an indicator lamp goes on or off (VehicleLooks.indicator_lit)
//
// One-shots play on `effects`. What it last followed is reflected, for scripts.

#include <string>

#include "platform/audio/Audio.h"
#include "platform/engine/Engine.h"

namespace engine {

class BusSounds : public Component {
  public:
    CompRef<AudioSource> effects;  // empty: the source on this object
    CompRef<AudioSource> chatter;  // a looping source; empty: no chatter
    std::string brake_clip = "brake";
    std::string brake_release_clip = "brake_release";
    std::string door_open_clip = "door_open";
    std::string door_close_clip = "door_close";
    std::string board_clip = "board";
    std::string indicator_clip = "indicator";
    std::string passenger_tag = "Passenger";
    float brake_sound_gap = 4;  // seconds

    // What it last heard from the looks.
    bool doors_open = false;
    bool braking = false;
    bool lamp_lit = false;
    bool release_pending = false;    // braked from speed: the air goes when the bus rests
    float since_brake_sound = 1e9f;  // seconds

    void on_start() override;
    void on_frame() override;
    void on_trigger_enter(Object& other) override;
    void on_deactivate() override;

    static void reflect(ClassBuilder<BusSounds>& c);

  private:
    void play(const std::string& clip);
    void follow_brakes(float speed_kmh, bool brake_applied, float dt);
};

}  // namespace engine
