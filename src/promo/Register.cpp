#include "Intersitial.h"
#include "RewardedVideo.h"
#include "ads_icon_handler.h"
#include "platform/engine/Reflection.h"
#include "riveve_ads.h"

void register_promo_classes(engine::Registry& registry) {
    registry.add<Intersitial>("Intersitial");
    registry.add<riveve_ads>("riveve_ads");
    registry.add<ads_icon_handler>("ads_icon_handler");
    registry.add<RewardedVideo>("RewardedVideo");
}
