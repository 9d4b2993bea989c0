#pragma once
// The sounds a bus makes beside its engine note (VehicleController), from what the bus does:
//
//   brake        the brakes bite at more than 10 km/h (once per braking, and not again within
//                `brake_sound_gap` seconds: a driver feathering the pedal squeals once);
//                "brake_release", the air let out, when the bus then comes to rest on them
//   door_open    the bus is held still (its body made kinematic, as the stops freeze it) after it
//                has driven; "door_close" when it is let go again. `chatter` (a looping source)
//                plays while the doors stand open: the passengers walking to and from the bus
//   board        an object tagged `passenger_tag` reaches the bus's trigger while the doors are
//                open (put this component before whatever retags a boarded passenger)
//   indicator    one tick each time the indicator lamp goes on or off: the indicator blinks
//                towards the side steered while the steering is past a third of full lock, and
//                cancels itself a second after the wheel is back near the centre
//
// The states are reflected (doors_open, braking, indicator, indicator_lit), so the bus's lamps
// and doors can follow them and scripts can read them. One-shots play on `effects`.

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
    float blink_seconds = 0.35f;  // the lamp's time on, and off
    float brake_sound_gap = 4;    // seconds

    // Readable state.
    bool doors_open = false;
    bool braking = false;
    int indicator = 0;  // -1 left, 0 off, 1 right
    bool indicator_lit = false;
    bool has_driven = false;         // the doors open only at a stop, not where a level starts
    bool release_pending = false;    // braked from speed: the air goes when the bus rests
    float since_brake_sound = 1e9f;  // seconds

    void on_frame() override;
    void on_trigger_enter(Object& other) override;
    void on_deactivate() override;

    static void reflect(ClassBuilder<BusSounds>& c);

  private:
    void play(const std::string& clip);
    void follow_doors();
    void follow_brakes(float speed_kmh, bool brake_applied, float dt);
    void follow_indicator(float steer, float dt);
    float blink_timer_ = 0;
    float centred_for_ = 0;
};

}  // namespace engine
