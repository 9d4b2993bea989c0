#pragma once
// A small gameplay scene for the level classes: an interface object of the chosen class with its
// panels, the countdown inside the driving panel, a level start-up with its start panel, call
// panel, banner, fade screen and music, a level template with three passengers and a route, and
// a bus template with its targets, bags and body. Content is built as JSON, as a scene file is.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/Engine.h"
#include "platform/services/Services.h"
#include "platform/store/ProgressStore.h"
#include "platform/ui/Ui.h"

namespace career_test {

using nlohmann::json;

json obj(const std::string& name, json components = json::array(), json children = json::array(),
         bool active = true);
json comp(const std::string& class_name, json fields = json::object());

// A stop point: kind "pickup", "dropup", "finish" or "" (none); a drop-off gets three drop
// positions and a drop area.
json stop(const std::string& name, const std::string& kind, float x);
// The same with a trigger volume around the point.
json stop_volume(const std::string& name, const std::string& kind, float x);

struct LevelOptions {
    std::string gui = "ingameguiPickUp";  // the interface class
    std::string scene = "Career";         // "Parking" for the parking scene
    int mode = 1;
    int level = 3;            // written into the mode's level key
    std::vector<json> stops;  // the route; default: pick-up, drop-off
    bool packages = false;
    int level_time = 60;     // LevelTime of every level
    int reward = 200;        // LevelReward of every level
    int controls = 1;        // the saved control scheme
    bool colliders = false;  // trigger volumes on the stops, the bus and the passengers
    bool bus_selected = true;
    bool with_ads = true;
    int gun = 1;  // GameManger::gun_no: the bus the menu chose
};

class CareerScene : public ::testing::Test {
  protected:
    static void SetUpTestSuite();

    // Writes the saved keys of the options and loads the scene (the start panel is up).
    engine::Engine& make(const LevelOptions& options = {});
    // Presses the start panel's play button.
    void play();

    engine::Object* find(const std::string& path) const;
    bool shown(const std::string& path) const;
    std::string text(const std::string& path) const;
    engine::Object* bus() const;
    bool bus_frozen() const;
    // The level copy's objects: "P0", "S1/D0", ...
    engine::Object* level_part(const std::string& path) const;
    engine::Component* gui() const;
    float time_left() const;
    void frames(int count, double dt = 0.1);
    // Runs frames until the condition holds; fails the test after `limit` frames.
    template <typename F>
    void run_until(F condition, int limit = 400) {
        for (int i = 0; i < limit && !condition(); ++i) eng_->frame(0.05);
        ASSERT_TRUE(condition());
    }

    // The bus enters a stop point's trigger; a passenger enters the bus's or a drop area's.
    void bus_enters(const std::string& stop_name);
    void passenger_boards(int index);
    void passenger_reaches_area(const std::string& stop_name, int index);

    ProgressStore& store() { return eng_->store(); }
    const std::vector<AnalyticsEvent>& events() const;
    // "key=value" of each "GamePlay" event, in order.
    std::vector<std::string> gameplay_events() const;
    HeadlessAds* ads() const { return dynamic_cast<HeadlessAds*>(services_.ads.get()); }

    Services services_;
    std::unique_ptr<ProgressStore> store_;  // a fresh one for each engine
    std::unique_ptr<engine::Engine> eng_;
    LevelOptions options_;
};

}  // namespace career_test
