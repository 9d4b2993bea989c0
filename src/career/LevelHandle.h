#pragma once
// The route of one level: its stop points in order, the stop that is open, the passenger group
// reused at every stop and the bag of package levels. Opens one stop at a time and, once the
// last stop is done, freezes the bus and hands the win to the mode's interface.

#include <cstdint>
#include <vector>

#include "core/Modes.h"
#include "platform/engine/Engine.h"

class passangercontroller;
class passangerMovement;

class LevelHandle : public engine::Component {
  public:
    static engine::CompRef<LevelHandle> instance;
    engine::ObjRef start_position;
    std::int32_t counter = 0;
    std::vector<engine::ObjRef> passangers;
    std::int32_t no_of_passengers = 0;
    std::int32_t no_of_Bags = 0;
    std::vector<engine::ObjRef> picksanddroppoints;
    bool is_packages = false;
    std::int32_t temp = 0;

    void on_activate() override;

    void setpickupposition();
    void set_all_picksupPoints();
    void off_all_Passangers();
    void on_all_Passangers();
    void GameCompleted();

    // The stop at an index, or nullptr when the index is outside the route or the entry is empty.
    passangercontroller* stop(std::int32_t index) const;
    // The passenger component at an index, or nullptr.
    passangerMovement* passenger(size_t index) const;
    std::int32_t stop_count() const { return static_cast<std::int32_t>(picksanddroppoints.size()); }

    static void reflect(engine::ClassBuilder<LevelHandle>& c);

  private:
    // The win of the mode's interface, the mode's delay after the route ended.
    engine::Routine Waitforsecond(const modes::Mode& mode);
    void show_stops(bool on);
    void draw_passenger();
};
