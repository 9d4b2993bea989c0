#pragma once
// The menu's depot shows the bus the player drives: of `buses` (one parked bus per garage bus,
// in the garage's order) only the one Play would place is shown (`CarSelection::bus_to_drive`:
// the bus shown last when it is chosen, else the one chosen last), checked every frame, so
// choosing another bus in the garage changes the depot at once, and looking at a bus the player
// does not own does not. `shown` reads which (-1 when
// that number has no bus here).

#include <cstdint>
#include <vector>

#include "platform/engine/Engine.h"

class DepotBus : public engine::Component {
  public:
    std::vector<engine::ObjRef> buses;
    std::int32_t shown = -1;

    void on_activate() override;
    void on_frame() override;

    static void reflect(engine::ClassBuilder<DepotBus>& c);

  private:
    void show_current();
};
