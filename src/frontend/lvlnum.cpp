/*
 * Passes a level number from a scene operation to the RewardManager, or logs a warning when there
 * is none.
 */
#include "lvlnum.h"

#include "garage/RewardManager.h"
#include "platform/log/Log.h"

void lvlnum::setindex(int lvlindex) {
    if (RewardManager* rewards = RewardManager::Instance.get())
        rewards->levlnum = lvlindex;
    else
        logging::warn("lvlnum: no RewardManager in the scene for level ", lvlindex);
}

void lvlnum::reflect(engine::ClassBuilder<lvlnum>& c) {
    c.op("setindex", &lvlnum::setindex);
}
