#pragma once
// A car that drives a loop of waypoints, all such cars together: they stand while the class-wide
// `stop_moving` is false (it keeps its value from level to level). A car whose volume meets a
// "car" during a red light stops them all; the next such overlap while the light is not red, or
// the end of any contact with the bus, starts them all. Rammed by the bus, it explodes 0.7 s later
// and comes back 10 s after that where it exploded.
//
// A car never drives into a bus (the player's, tagged "Player", or a race's "AI"): it holds still
// while a bus stands in its volume ahead or touches it. Moved by hand with nothing to weigh, it
// would shove a 12-tonne bus aside at its own speed, and pinned against a wall the bus was thrown
// at 20-30 m/s.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/Audio.h"
#include "platform/engine/Engine.h"

class moving_car : public engine::Component {
  public:
    std::vector<engine::ObjRef> drons_moves_point;
    std::int32_t start_point = 0;
    float speed = 0;          // of the current step, units per second
    std::int32_t count = 0;   // index of the current waypoint
    engine::ObjRef temp;      // the current waypoint
    static bool stop_moving;  // true: every waypoint car drives
    engine::TemplateRef explosion_particle;
    std::string explosion_sound;
    engine::CompRef<engine::AudioSource> adsource;
    bool bus_ahead = false;  // the bus was in the car's volume at the last step's reports
    // The bus it touches, from the first contact to its end; a bus that goes away meanwhile
    // (switched off after a race, removed) ends the contact without a report.
    engine::ObjRef touching_bus;

    void on_start() override;
    void on_physics_step() override;
    void on_trigger_enter(engine::Object& other) override;
    void on_trigger_stay(engine::Object& other) override;
    void on_activate() override;
    void on_collision_enter(engine::Object& other) override;
    void on_collision_exit(engine::Object& other) override;

    void dron_mosqitue_move();
    void destroy_car();
    void again_instial();

    static void reflect(engine::ClassBuilder<moving_car>& c);

  private:
    engine::Object* waypoint(std::int32_t index) const;
    void note_bus(engine::Object& other);
};
