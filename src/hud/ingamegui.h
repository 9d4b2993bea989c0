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
    void send_start_event() override;
    void send_result_event(bool won) override;
    const char* unlock_key() const override { return "Parking_level"; }
    std::int32_t level_count() const override;
    int next_scene(int saved_mode) const override;
    void write_next_level(std::int32_t unlock_read) override;
};
