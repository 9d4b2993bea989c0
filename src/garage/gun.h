#pragma once
// One item of the vehicle list: its unlocked panel shows when its number is the vehicle chosen
// in this run (`GameManger.gun_no`), decided once when the item is created.

#include <cstdint>

#include "platform/engine/Engine.h"

class gun : public engine::Component {
  public:
    static engine::CompRef<gun> instance;
    std::int32_t gun_no = 0;
    engine::ObjRef unlock_panel;
    engine::ObjRef locked_panel;

    void on_create() override;
    void on_activate() override;

    void active_panel();

    static void reflect(engine::ClassBuilder<gun>& c);
};
