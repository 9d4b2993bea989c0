#pragma once
// A camera switch: its camera is shown while the bus's marker (tagged "cube") is inside the
// volume, and hidden as soon as anything leaves it.

#include "platform/engine/Engine.h"

class BusPark : public engine::Component {
  public:
    engine::ObjRef PickPointcamera;

    void on_trigger_enter(engine::Object& other) override;
    void on_trigger_exit(engine::Object& other) override;

    static void reflect(engine::ClassBuilder<BusPark>& c);
};
