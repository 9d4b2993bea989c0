#pragma once
// The drop area of a drop-off point: the first passenger to reach it ends the drop-off (in
// levels without packages), releasing the bus and opening the next stop.

#include "platform/engine/Engine.h"

class PassengerStop : public engine::Component {
  public:
    void on_trigger_enter(engine::Object& other) override;

    static void reflect(engine::ClassBuilder<PassengerStop>& c);
};
