#pragma once
// Pages through a list of level pages and opens the page that holds the frontier career level.

#include <cstdint>
#include <vector>

#include "platform/engine/Engine.h"

class level_next_controller : public engine::Component {
  public:
    std::vector<engine::ObjRef> Panels;  // entry 0 is never shown
    std::int32_t level_in_panel = 0;
    std::int32_t count = 1;
    std::int32_t temp = 0;
    float value = 0;

    void on_activate() override;

    void active_panel();
    void next_btn();
    void pre_btn();

    static void reflect(engine::ClassBuilder<level_next_controller>& c);

  private:
    void show_page(bool forward);
};
