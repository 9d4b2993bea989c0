#pragma once
// Gives the guidance arrows their target when the level is built: on activation it hands its
// target (the level's bay) to `parking_sign.change_arrow`.

#include "platform/engine/Engine.h"

class ArrowTarget : public engine::Component {
  public:
    engine::ObjRef target;

    void on_activate() override;

    static void reflect(engine::ClassBuilder<ArrowTarget>& c);
};
