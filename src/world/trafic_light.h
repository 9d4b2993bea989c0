#pragma once
// A traffic light: cycles green, yellow, red, yellow on its own clock and publishes whether it
// shows red in GameManager1::is_light_red, which the waypoint cars and spinning props obey.

#include "platform/engine/Engine.h"

class trafic_light : public engine::Component {
  public:
    float lighting_time = 1;  // the phase clock, seconds
    engine::ObjRef green_light;
    engine::ObjRef yellow_light;
    engine::ObjRef red_light;

    void on_start() override;
    void on_frame() override;

    static void reflect(engine::ClassBuilder<trafic_light>& c);

  private:
    void show(bool green, bool yellow, bool red);
};
