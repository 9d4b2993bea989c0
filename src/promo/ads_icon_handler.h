#pragma once
// Marks an advertisement icon in the scene data; it has no behaviour.

#include "platform/engine/Engine.h"

class ads_icon_handler : public engine::Component {
  public:
    static void reflect(engine::ClassBuilder<ads_icon_handler>&) {}
};
