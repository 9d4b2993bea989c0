#pragma once
// Grants what a watched rewarded video was offered for. A reward button records its id here
// (`IdSetter`), a locked level's button the level number (`lvlnum`); the ad layer calls
// `OnEndRewardedAds` once the video was watched to the end. A level opened this way is redrawn
// on its grid in the next frame.

#include <cstdint>

#include "platform/engine/Engine.h"

class RewardManager : public engine::Component {
  public:
    std::int32_t _ID = 0;
    bool check = false;  // the parking grid is to be redrawn
    bool chek1 = false;  // the career grid
    bool chek2 = false;  // the snow grid
    static engine::CompRef<RewardManager> Instance;
    std::int32_t levlnum = 0;

    void on_create() override;
    void on_frame() override;

    void OnEndRewardedAds();

    static void reflect(engine::ClassBuilder<RewardManager>& c);
};
