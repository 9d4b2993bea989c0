#pragma once
// A panel's back button: returns to the panel it was opened from, at once or after the panel's
// closing animation.

#include "platform/engine/Engine.h"

class nec_selection : public engine::Component {
  public:
    engine::ObjRef pre_panel;

    void set_panel(engine::Object* panel);
    void nec_back_pressed();
    void back_style_pressed();

    static void reflect(engine::ClassBuilder<nec_selection>& c);
};
