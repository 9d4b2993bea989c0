#pragma once
// The race timer: shows on its label how long the race has run, counting scaled time while the
// race interface's driving panel is shown and the player's bus is in the player's hands (from the
// start until the bus is stopped at the finish; a pause stops it too).

#include <string>

#include "platform/engine/Engine.h"
#include "platform/ui/Ui.h"

class RaceClock : public engine::Component {
  public:
    engine::CompRef<engine::Text> label;
    float seconds = 0;

    void on_frame() override;

    static void reflect(engine::ClassBuilder<RaceClock>& c);

  private:
    // The tenths last written and their text: the label is written again when they change (or
    // something else wrote over it).
    int shown_tenths_ = -1;
    std::string shown_;
};
