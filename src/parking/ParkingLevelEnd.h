#pragma once
// A failure zone of a parking level: the bus touching it is frozen and the level fails at once.

#include "platform/engine/Engine.h"

class ParkingLevelEnd : public engine::Component {
  public:
    void on_trigger_enter(engine::Object& other) override;

    static void reflect(engine::ClassBuilder<ParkingLevelEnd>& c);
};
