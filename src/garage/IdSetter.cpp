/*
 * Copies the button's ID into the current RewardManager, whose OnEndRewardedAds later picks the
 * grant by it.
 */
#include "IdSetter.h"

#include "RewardManager.h"
#include "platform/log/Log.h"

void IdSetter::GetId() {
    if (RewardManager* rewards = RewardManager::Instance.get())
        rewards->_ID = ID;
    else
        logging::warn("IdSetter: no RewardManager to record reward ", ID);
}

void IdSetter::reflect(engine::ClassBuilder<IdSetter>& c) {
    c.field("ID", &IdSetter::ID).op("GetId", &IdSetter::GetId);
}
