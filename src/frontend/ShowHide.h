#pragma once
// Lets a button show or hide another object (a pop-up, a sub-page) straight from scene data.

#include "platform/engine/Engine.h"

class ShowHide : public engine::Component {
  public:
    engine::ObjRef target;

    void show();
    void hide();

    static void reflect(engine::ClassBuilder<ShowHide>& c);
};
