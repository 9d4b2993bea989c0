/*
 * Requests a rewarded video and leaves the payout to a callback that the ad layer runs on
 * completion. Without an ad layer nothing is shown and nothing is granted.
 */
#include "RewardedVideo.h"

#include "AdLayer.h"
#include "garage/RewardManager.h"
#include "platform/log/Log.h"

void RewardedVideo::show_rewarded_video() {
    AdService& ads = promo::ads();
    if (!ads.present()) {
        logging::info("RewardedVideo: no ad layer; no video");
        return;
    }
    // The callback carries its own copies of grant and the bindings, so it does not depend on this
    // component still existing when the video ends.
    ads.show_rewarded([grant = grant, bindings = on_watched] {
        if (grant) {
            if (RewardManager* rewards = RewardManager::Instance.get())
                rewards->OnEndRewardedAds();
            else
                logging::warn("RewardedVideo: video watched but no RewardManager to grant it");
        }
        // Runs even when grant is off or no manager was found.
        for (const engine::Binding& b : bindings) engine::invoke_binding(b);
    });
}

void RewardedVideo::reflect(engine::ClassBuilder<RewardedVideo>& c) {
    c.field("grant", &RewardedVideo::grant)
        .field("on_watched", &RewardedVideo::on_watched)
        .op("show_rewarded_video", &RewardedVideo::show_rewarded_video);
}
