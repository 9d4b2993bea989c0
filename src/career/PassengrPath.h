#pragma once
// On the bus: its trigger volume notices a passenger reaching the bus. That is a boarding: the
// bus is released, the countdown runs again with 30 s more, and in package levels the bag
// changes hands.

#include <vector>

#include "platform/engine/Engine.h"

class PassengrPath : public engine::Component {
  public:
    std::vector<engine::ObjRef> bags;
    static engine::CompRef<PassengrPath> instance;

    void on_activate() override;
    void on_trigger_enter(engine::Object& other) override;

    static void reflect(engine::ClassBuilder<PassengrPath>& c);

  private:
    void board(engine::Object& passenger);
    void show_bus_bag(int index, bool on);
    engine::Routine boarding_wait(engine::ObjRef passenger, bool packages);
};
