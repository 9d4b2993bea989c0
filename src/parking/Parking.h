#pragma once
// The parking approach zone: the bus entering it is frozen for good, loses its driving controls
// and gains 20 s on the countdown, so that a bay inside the zone can still be won late.

#include <vector>

#include "platform/engine/Engine.h"

class Parking : public engine::Component {
  public:
    static engine::CompRef<Parking> instance;
    std::vector<engine::ObjRef> passengers;
    engine::ObjRef playerCar;

    static constexpr float kAddedSeconds = 20;

    void on_activate() override;
    void on_trigger_enter(engine::Object& other) override;

    static void reflect(engine::ClassBuilder<Parking>& c);
};
