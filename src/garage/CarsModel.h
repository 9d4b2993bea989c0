#pragma once
// One bus as the game's data describes it: what the garage shows, what it costs and whether the
// player owns it and may drive it. The garage and the gameplay start-ups list the buses as
// `engine::Shared<CarsModel>`: every list of an engine that names a bus refers to the one record
// of that bus in the engine's `BusRoster`, so an unlock in the garage is what the next gameplay
// scene reads, and a new engine starts again from the game's data.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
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

    // The current engine's record of the bus `data` names (see BusRoster); a record of its own
    // when there is no engine or the data names no model.
    static std::shared_ptr<CarsModel> share(CarsModel data);
};

// Every build scene's bus lists (the garage's `carModels`, the start-ups' `PlayersCars`) must
// give a bus the same record, since the first list loaded brings the values; one line per
// record that differs from the first seen for its model.
std::vector<std::string> check_bus_lists(engine::Content& content);

// The run's buses, owned by the engine and gone with it: one record per bus model, brought by
// the first list that names the model (every list is written from content/data/buses.json by the
// scene tools) and shared by every later one.
class BusRoster : public engine::System {
  public:
    // The engine's roster, made on first use.
    static BusRoster& of(engine::Engine& engine);

    std::shared_ptr<CarsModel> record(CarsModel data);
    // The record of a model, or nullptr when no list has named it yet.
    std::shared_ptr<CarsModel> find(const std::string& model) const;
    size_t size() const { return records_.size(); }

  private:
    std::map<std::string, std::shared_ptr<CarsModel>, std::less<>> records_;
};
