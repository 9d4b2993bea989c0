#include "RewardManager.h"

#include "CarSelection.h"
#include "GarageHelpers.h"
#include "core/Modes.h"
#include "core/SavedKeys.h"
#include "platform/log/Log.h"
#include "show_value.h"

engine::CompRef<RewardManager> RewardManager::Instance;

namespace {

// Grants carried out by the menu's screens and the level interfaces, reached by class name:
// each needs its screen in the current scene and grants nothing elsewhere.
struct ScreenGrant {
    std::int32_t id;
    const char* class_name;
    const char* op;
};
constexpr ScreenGrant kScreenGrants[] = {
    {4, "ModesSelection", "modeunlock1"},   {5, "ModesSelection", "modeunlock2"},
    {6, "ModesSelection", "modeunlock3"},   {7, "RaceModeUI", "reward2"},
    {8, "ingamegui", "doublerwrd"},         {9, "snowingamegui", "rewardcoins"},
    {10, "ingameguiPickUp", "doublerewrd"},
};

// Grants that open a mode's levels up to the chosen one; the flag has the mode's grid redrawn.
struct LevelUnlock {
    std::int32_t id;
    int mode;
    bool RewardManager::*redraw;
};
constexpr LevelUnlock kLevelUnlocks[] = {
    {1, modes::kParking, &RewardManager::check},
    {2, modes::kCareer, &RewardManager::chek1},
    {3, modes::kSnow, &RewardManager::chek2},
};

}  // namespace

void RewardManager::on_create() {
    Instance = this;
    check = false;
    chek1 = false;
    chek2 = false;
}

void RewardManager::on_frame() {
    // One grid per frame; a grid that is not in the scene reads its saved key when it opens.
    for (const LevelUnlock& grant : kLevelUnlocks) {
        if (!(this->*grant.redraw)) continue;
        garage::call_published(modes::row(grant.mode).grid_class, "Active_level");
        this->*grant.redraw = false;
        return;
    }
}

void RewardManager::OnEndRewardedAds() {
    logging::info("RewardManager: granting reward ", _ID);
    switch (_ID) {
        case 0:
            if (show_value* display = show_value::instance.get()) display->Freecoins();
            return;
        case 11:
            if (CarSelection* cars = CarSelection::Instance.get()) cars->unlockcar();
            return;
        default:
            for (const LevelUnlock& grant : kLevelUnlocks)
                if (grant.id == _ID) {
                    saved::set_int(modes::row(grant.mode).unlock_key, levlnum);
                    this->*grant.redraw = true;
                    return;
                }
            for (const ScreenGrant& grant : kScreenGrants)
                if (grant.id == _ID) {
                    garage::call_published(grant.class_name, grant.op);
                    return;
                }
            logging::warn("RewardManager: reward id ", _ID, " grants nothing");
    }
}

void RewardManager::reflect(engine::ClassBuilder<RewardManager>& c) {
    c.field("_ID", &RewardManager::_ID)
        .field("check", &RewardManager::check)
        .field("chek1", &RewardManager::chek1)
        .field("chek2", &RewardManager::chek2)
        .global("Instance", &RewardManager::Instance)
        .field("levlnum", &RewardManager::levlnum)
        .op("OnEndRewardedAds", &RewardManager::OnEndRewardedAds);
}
