#pragma once
// The career interface (mode 1); in mode 4 it reports the parking rows of the level events.

#include "DrivingInterface.h"

class ingameguiPickUp : public DrivingInterface {
  public:
    static engine::CompRef<ingameguiPickUp> instance;

    void next_btn_pressed() { next_level(); }
    void doublerewrd() { double_reward(); }

    static void reflect(engine::ClassBuilder<ingameguiPickUp>& c);

  protected:
    void publish() override { instance = this; }
    const InterfaceKind& kind() const override;
    std::int32_t level_count() const override;
};
