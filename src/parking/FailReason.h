#pragma once
// Says on the failure panel why a parking level ended: with time still on the countdown the bus
// touched a failure zone, otherwise the time ran out.

#include <string>

#include "platform/engine/Engine.h"
#include "platform/ui/Ui.h"

class FailReason : public engine::Component {
  public:
    engine::CompRef<engine::Text> label;
    std::string time_up_text = "TIME IS UP";
    std::string crash_text = "CRASHED";

    void on_activate() override;

    static void reflect(engine::ClassBuilder<FailReason>& c);
};
