#pragma once
// Small scenes for the economy screens: a JSON object builder, an engine with a headless ad
// layer, and stand-ins for the menu screens and level interfaces that the grants and the vehicle
// list reach by class name.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <functional>

#include "platform/engine/Engine.h"
#include "platform/services/Services.h"
#include "platform/store/ProgressStore.h"
#include "platform/ui/Ui.h"

namespace garage_test {

using nlohmann::json;

// {"name": name, "components": [...], "children": [...], "active": active}
json obj(const std::string& name, json components = json::array(), json children = json::array(),
         bool active = true);
json comp(const std::string& class_name, json fields = json::object());

// Every operation a stand-in ran, as "Class.op", in order.
std::vector<std::string>& screen_calls();

class GarageScene : public ::testing::Test {
  protected:
    static void SetUpTestSuite();
    void SetUp() override { screen_calls().clear(); }

    // A new engine (every class-wide value at its start) with a scene of these objects;
    // templates are {name: OBJECT}. The ad layer is headless unless `with_ads` is false.
    // `before_load` runs between the two, where the menu would set class-wide values. The store
    // is a fresh in-memory one unless use_store() gave another.
    engine::Engine& make(json objects, json templates = json::object(), bool with_ads = true,
                         const std::function<void()>& before_load = {});
    // Loads the scene of the last make() again (a visit of the menu after a level).
    void reload();
    engine::Object* find(const std::string& path) const;
    bool shown(const std::string& path) const;
    std::string text(const std::string& path) const;
    template <typename T>
    T* component(const std::string& path) const {
        engine::Object* o = find(path);
        return o ? o->get_component<T>() : nullptr;
    }
    void frames(int count, double dt = 0.1);
    ProgressStore& store() { return eng_->store(); }
    HeadlessAds& ads() { return dynamic_cast<HeadlessAds&>(*services_.ads); }
    // The store of the next make().
    void use_store(std::unique_ptr<ProgressStore> store) { next_store_ = std::move(store); }
    // Ends the engine and closes its store.
    void close() {
        eng_.reset();
        store_.reset();
    }

    Services services_;
    std::unique_ptr<ProgressStore> next_store_;
    std::unique_ptr<ProgressStore> store_;
    std::unique_ptr<engine::Engine> eng_;
};

}  // namespace garage_test
