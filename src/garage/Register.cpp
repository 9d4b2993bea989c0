/*
 * Enters the garage's component classes in the given registry, each under a string equal to its
 * C++ name. These strings are the keys for lookups by class name such as garage::published, so
 * renaming one breaks callers that use the old text.
 */
#include "CarSelection.h"
#include "IdSetter.h"
#include "Profile.h"
#include "RewardManager.h"
#include "StoreHandling.h"
#include "gun.h"
#include "inapp_back_controller.h"
#include "nec_selection.h"
#include "platform/engine/Reflection.h"
#include "show_value.h"
#include "weaponSelection.h"

void register_garage_classes(engine::Registry& registry) {
    registry.add<CarSelection>("CarSelection");
    registry.add<weaponSelection>("weaponSelection");
    registry.add<gun>("gun");
    registry.add<RewardManager>("RewardManager");
    registry.add<IdSetter>("IdSetter");
    registry.add<show_value>("show_value");
    registry.add<Profile>("Profile");
    registry.add<StoreHandling>("StoreHandling");
    registry.add<inapp_back_controller>("inapp_back_controller");
    registry.add<nec_selection>("nec_selection");
}
