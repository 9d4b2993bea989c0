#pragma once
// One bus as the game's data describes it: what the garage shows, what it costs and whether the
// player owns it and may drive it. Lists of these sit in the garage and in the gameplay
// start-ups; `live` gives the run's one copy of each bus, so an unlock in the garage is seen by
// the next gameplay scene, and a new run starts again from the game's data.

#include <cstdint>

#include "platform/engine/Reflection.h"

struct CarsModel {
    static constexpr const char* record_name = "CarsModel";

    engine::TemplateRef model;
    engine::TemplateRef Shadow;
    bool IsUnlocked = false;
    bool locked = true;
    std::int32_t Price = 0;
    bool Selected = false;
    float TopSpeedValue = 0;
    float AccelarationValue = 0;
    float Control = 0;
    float Strength = 0;

    static void reflect(engine::RecordBuilder<CarsModel>& r);

    // The run's record of this bus, keyed by its model template: the first list that names the
    // model brings the values from its data, every later list shares that record.
    static CarsModel& live(const CarsModel& data);
};
