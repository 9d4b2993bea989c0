#pragma once
// On the player's bus: puts it back on the road, facing along it, at the last stop it finished
// (or the level's start, or where it was placed). The reset button and the reset key ask for it;
// it also happens by itself when the bus has lain on its side or roof for a few seconds or has
// left the world. The countdown goes on meanwhile.

#include <cstdint>

#include "platform/engine/Engine.h"

class BusRecovery : public engine::Component {
  public:
    static engine::CompRef<BusRecovery> instance;
    engine::Vec3 home_position;     // where the bus was placed: the last resort
    float home_heading = 0;         // and the way it faced, degrees about the vertical
    float upside_down_seconds = 3;  // lying this long tilted past 70 degrees resets it
    float lowest_height = -20;      // below this it has left the world
    float tilted_for = 0;           // working state: seconds tilted so far
    std::int32_t resets = 0;        // how many times it was put back

    void on_activate() override;
    void on_start() override;
    void on_frame() override;
    void on_physics_step() override;

    // Puts the bus back now; nothing while it is frozen at a stop.
    void reset_bus();
    // The bus tagged "Player" gets one (if it has none) and is put back.
    static void reset_player_bus();

    static void reflect(engine::ClassBuilder<BusRecovery>& c);
};
