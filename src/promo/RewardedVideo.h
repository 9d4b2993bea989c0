#pragma once
// What a reward button binds to show a rewarded video (next to `IdSetter.GetId`). A video
// watched to the end pays out through the reward manager current at that moment.

#include "platform/engine/Engine.h"

class RewardedVideo : public engine::Component {
  public:
    void show_rewarded_video();

    static void reflect(engine::ClassBuilder<RewardedVideo>& c);
};
