#pragma once
// What a reward button binds to show a rewarded video (next to `IdSetter.GetId`). A video
// watched to the end pays out through the reward manager current at that moment, unless `grant`
// is off, and then runs the `on_watched` bindings (the revive panel's "drive on").

#include <vector>

#include "platform/engine/Engine.h"

class RewardedVideo : public engine::Component {
  public:
    bool grant = true;
    std::vector<engine::Binding> on_watched;

    void show_rewarded_video();

    static void reflect(engine::ClassBuilder<RewardedVideo>& c);
};
