#pragma once
// The driving panel's View button: switches the bus camera to its next view.

#include "platform/engine/Engine.h"

class ViewButton : public engine::Component {
  public:
    void press();
    static void reflect(engine::ClassBuilder<ViewButton>& c);
};
