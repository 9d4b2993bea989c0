/*
 * Keeps a single shared record per bus model and checks that the content never gives one bus two
 * sets of values. CarsModel::share passes each loaded record to BusRoster::record, which returns
 * the stored record when the model name is known and otherwise stores the new one. The roster
 * belongs to the engine and is created the first time it is asked for. check_bus_lists works on
 * the parsed scene JSON instead: it walks the object trees and reports records that differ from
 * the first one seen for the same model.
 */
#include "CarsModel.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "platform/engine/SceneFile.h"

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
    // When the roster already holds this model, the values in `data` are dropped and the caller
    // gets the existing record, with whatever has been changed in it since, such as an unlock.
    return BusRoster::of(engine::engine()).record(std::move(data));
}

BusRoster& BusRoster::of(engine::Engine& engine) {
    if (BusRoster* roster = engine.find_system<BusRoster>()) return *roster;
    return engine.own_system(std::make_unique<BusRoster>());
}

std::shared_ptr<CarsModel> BusRoster::record(CarsModel data) {
    auto it = records_.find(data.model.name);
    if (it != records_.end()) return it->second;
    // The key is copied before `data` is moved into the record; taking it from `data` afterwards
    // would read a moved-from name.
    std::string key = data.model.name;
    auto record = std::make_shared<CarsModel>(std::move(data));
    records_.emplace(std::move(key), record);
    return record;
}

// A lookup that, unlike `record`, adds nothing to the roster when the name is unknown.
std::shared_ptr<CarsModel> BusRoster::find(const std::string& model) const {
    auto it = records_.find(model);
    return it == records_.end() ? nullptr : it->second;
}

namespace {

struct SeenRecord {
    nlohmann::json record;
    std::string where;
};

// Checks the object's own components, then calls itself for the children. `seen` and `problems`
// are passed down by reference, so a whole tree adds to the same tables.
void check_object(const nlohmann::json& object, const std::string& scene,
                  std::map<std::string, SeenRecord>& seen, std::vector<std::string>& problems) {
    if (!object.is_object()) return;
    if (auto comps = object.find("components"); comps != object.end() && comps->is_array()) {
        for (const auto& comp : *comps) {
            if (!comp.is_object()) continue;
            for (const char* field : {"carModels", "PlayersCars"}) {
                auto list = comp.find(field);
                if (list == comp.end() || !list->is_array()) continue;
                for (size_t i = 0; i < list->size(); ++i) {
                    const auto& record = (*list)[i];
                    auto model = record.is_object() ? record.find("model") : record.end();
                    if (!record.is_object() || model == record.end() || !model->is_string())
                        continue;
                    std::string where = scene + ": " + comp.value("class", std::string("?")) + "." +
                                        field + "[" + std::to_string(i) + "]";
                    // try_emplace leaves an existing entry as it is, so later records are compared
                    // with the first one. With prices 100, 200 and 200 for one bus, the second and
                    // the third are both reported against the first.
                    auto [it, first] =
                        seen.try_emplace(model->get<std::string>(), SeenRecord{record, where});
                    // The whole JSON objects are compared, so a field written in one record and
                    // left out of the other counts as a difference, even if it holds the default
                    // value.
                    if (!first && it->second.record != record)
                        problems.push_back(where + " gives bus \"" + it->first +
                                           "\" other values than " + it->second.where +
                                           "; the list loaded first would decide");
                }
            }
        }
    }
    if (auto children = object.find("children"); children != object.end() && children->is_array())
        for (const auto& child : *children) check_object(child, scene, seen, problems);
}

}  // namespace

std::vector<std::string> check_bus_lists(engine::Content& content) {
    // Declared outside the scene loop so that a bus listed in two different scenes is compared
    // across them.
    std::map<std::string, SeenRecord> seen;
    std::vector<std::string> problems;
    for (const std::string& name : content.build_scenes()) {
        std::shared_ptr<engine::ParsedScene> scene = content.scene(name);
        if (!scene || !scene->data.is_object()) continue;
        if (auto objects = scene->data.find("objects");
            objects != scene->data.end() && objects->is_array())
            for (const auto& o : *objects) check_object(o, name, seen, problems);
    }
    return problems;
}
