#pragma once
// The parking bay: when the bus enters its trigger volume the bus is frozen, the close-up camera
// and the success effect come on, the guidance arrow and the driving controls go, and 5 s of real
// time later the parking interface shows the win.

#include "platform/engine/Engine.h"

class Parklevels : public engine::Component {
  public:
    engine::ObjRef cam;
    engine::ObjRef particles;
    engine::ObjRef arrow;

    // Real seconds between entering the bay and the win panel.
    static constexpr float kWinWait = 5;

    void on_activate() override;
    void on_trigger_enter(engine::Object& other) override;

    static void reflect(engine::ClassBuilder<Parklevels>& c);

  private:
    engine::Routine win_wait();
};
