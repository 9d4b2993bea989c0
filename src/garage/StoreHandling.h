#pragma once
// The store panel: three tabs (highlighted button, plain button, page) and a back button that
// returns to the panel that opened the store.

#include <vector>

#include "platform/engine/Engine.h"

class StoreHandling : public engine::Component {
  public:
    std::vector<engine::ObjRef> panel_on_btn;
    std::vector<engine::ObjRef> panel_of_btn;
    std::vector<engine::ObjRef> main_panels;
    engine::ObjRef pre_active;

    void on_create() override;

    void on_of_btn_and_panel(int index);
    void back_btn_pressed();
    void prev_panel(engine::Object* obj);

    static void reflect(engine::ClassBuilder<StoreHandling>& c);
};
