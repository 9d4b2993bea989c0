#pragma once
// The snow interface (mode 3). Its home button leaves the loading to the loading panel's own
// preset scene, and it has no parking restart and no direct menu button.

#include "DrivingInterface.h"

class snowingamegui : public DrivingInterface {
  public:
    static engine::CompRef<snowingamegui> instance;

    void next_btn_pressed() { next_level(); }
    void rewardcoins() { double_reward(); }
    void home_btn_pressed() override;

    static void reflect(engine::ClassBuilder<snowingamegui>& c);

  protected:
    void publish() override { instance = this; }
    const InterfaceKind& kind() const override;
    std::int32_t level_count() const override;
};
