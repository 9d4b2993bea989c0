#pragma once
// The result of a level and the chosen vehicle number, kept across scenes; `win` ends a level as
// won through the parking interface found on the first frame.

#include <cstdint>

#include "platform/engine/Engine.h"

class GameManger : public engine::Component {
  public:
    static bool is_success;
    static bool is_fail;
    // The interface ("ingamegui" class) that shows the result panel; reached by class name so
    // that this holder does not depend on the interface's library.
    static engine::CompRef<engine::Component> gui_script;
    static std::int32_t gun_no;

    void on_start() override;
    void win();
    static void poin_calculate();

    static void reflect(engine::ClassBuilder<GameManger>& c);
};
