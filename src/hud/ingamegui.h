#pragma once
// The parking interface (mode 4); the same shape serves any scene that shows its result through
// `GameManger.win`. In mode 1 it reports the career rows of the level events.

#include "DrivingInterface.h"

class ingamegui : public DrivingInterface {
  public:
    static engine::CompRef<ingamegui> instance;

    void next_park_level() { next_level(); }
    void doublerwrd() { double_reward(); }

    static void reflect(engine::ClassBuilder<ingamegui>& c);

  protected:
    void publish() override { instance = this; }
    const InterfaceKind& kind() const override;
    std::int32_t level_count() const override;
};
