#pragma once
// An object that goes away `time` s after its first frame: hidden (`auto_disbale`) or removed
// for good.

#include "platform/engine/Engine.h"

class destroy_auto : public engine::Component {
  public:
    bool auto_disbale = false;
    float time = 0;

    void on_start() override;
    void hide_me();

    static void reflect(engine::ClassBuilder<destroy_auto>& c);
};
