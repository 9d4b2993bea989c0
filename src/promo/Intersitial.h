#pragma once
// Asks the ad layer for an interstitial each time its object becomes active.

#include "platform/engine/Engine.h"

class Intersitial : public engine::Component {
  public:
    void on_activate() override;

    static void reflect(engine::ClassBuilder<Intersitial>& c);
};
