#include "CarsModel.h"

#include <map>
#include <string>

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

CarsModel& CarsModel::live(const CarsModel& data) {
    // std::map keeps references stable while records are added.
    static std::map<std::string, CarsModel> records;
    return records.try_emplace(data.model.name, data).first->second;
}
