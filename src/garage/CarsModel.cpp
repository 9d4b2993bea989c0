#include "CarsModel.h"

#include <utility>

void CarsModel::reflect(engine::RecordBuilder<CarsModel>& r) {
    r.field("model", &CarsModel::model)
        .field("Shadow", &CarsModel::Shadow)
        .field("IsUnlocked", &CarsModel::IsUnlocked)
        .field("locked", &CarsModel::locked)
        .field("Price", &CarsModel::Price)
        .field("Selected", &CarsModel::Selected)
        .field("TopSpeedValue", &CarsModel::TopSpeedValue)
        .field("AccelarationValue", &CarsModel::AccelarationValue)
        .field("Control", &CarsModel::Control)
        .field("Strength", &CarsModel::Strength);
}

std::shared_ptr<CarsModel> CarsModel::share(CarsModel data) {
    // Checking content (--validate) builds scenes with no engine: those lists keep their own.
    if (data.model.empty() || !engine::Engine::has_current())
        return std::make_shared<CarsModel>(std::move(data));
    return BusRoster::of(engine::engine()).record(std::move(data));
}

BusRoster& BusRoster::of(engine::Engine& engine) {
    if (BusRoster* roster = engine.find_system<BusRoster>()) return *roster;
    return engine.own_system(std::make_unique<BusRoster>());
}

std::shared_ptr<CarsModel> BusRoster::record(CarsModel data) {
    auto it = records_.find(data.model.name);
    if (it != records_.end()) return it->second;
    std::string key = data.model.name;
    auto record = std::make_shared<CarsModel>(std::move(data));
    records_.emplace(std::move(key), record);
    return record;
}

std::shared_ptr<CarsModel> BusRoster::find(const std::string& model) const {
    auto it = records_.find(model);
    return it == records_.end() ? nullptr : it->second;
}
