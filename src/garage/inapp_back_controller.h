#pragma once
// The back button of a page that leads back into the store; it hands the store the panel that
// the store's own back button returns to later.

#include "platform/engine/Engine.h"

class inapp_back_controller : public engine::Component {
  public:
    engine::ObjRef pre_object;
    engine::ObjRef store_panel;

    void set_pre(engine::Object* obj);
    void back_btn_pressed();

    static void reflect(engine::ClassBuilder<inapp_back_controller>& c);
};
