#pragma once
// A speed zone on a race course: an AI bus that enters it drives on with `Speed` as its top
// speed (km/h, the unit of AiVehicleController.max_speed) until another zone changes it.

#include "platform/engine/Engine.h"

class AISpeed : public engine::Component {
  public:
    float Speed = 60;

    void on_trigger_enter(engine::Object& other) override;

    static void reflect(engine::ClassBuilder<AISpeed>& c);
};
