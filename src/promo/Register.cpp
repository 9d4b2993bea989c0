/*
 * Enters the promo component classes in the engine's registry, each under a string that matches
 * its class name letter for letter, odd spellings included.
 */
#include "Cross_Promotion.h"
#include "Intersitial.h"
#include "LevelRevival.h"
#include "RewardedVideo.h"
#include "ads_icon_handler.h"
#include "platform/engine/Reflection.h"
#include "riveve_ads.h"
#include "sharesocial.h"

void register_promo_classes(engine::Registry& registry) {
    registry.add<Intersitial>("Intersitial");
    registry.add<riveve_ads>("riveve_ads");
    registry.add<ads_icon_handler>("ads_icon_handler");
    registry.add<RewardedVideo>("RewardedVideo");
    registry.add<Cross_Promotion>("Cross_Promotion");
    registry.add<sharesocial>("sharesocial");
    registry.add<LevelRevival>("LevelRevival");
}
