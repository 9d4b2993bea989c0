#include "RewardedVideo.h"

#include "AdLayer.h"
#include "garage/RewardManager.h"
#include "platform/log/Log.h"

void RewardedVideo::show_rewarded_video() {
    AdService* a = promo::ads();
    if (!a) {
        logging::info("RewardedVideo: no ad layer; no video");
        return;
    }
    a->show_rewarded([] {
        if (RewardManager* rewards = RewardManager::Instance.get())
            rewards->OnEndRewardedAds();
        else
            logging::warn("RewardedVideo: video watched but no RewardManager to grant it");
    });
}

void RewardedVideo::reflect(engine::ClassBuilder<RewardedVideo>& c) {
    c.op("show_rewarded_video", &RewardedVideo::show_rewarded_video);
}
