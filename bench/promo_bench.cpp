// Heap allocations of the showcase cameras and the cross-promotion strip per frame, counted by
// a replaced global operator new: each benchmark reports `allocs_per_frame` (the goal is 0; the
// strip allocates one deferred routine per pause, reported as `allocs_per_pause`).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <nlohmann/json.hpp>

#include "cameras/CamMovement.h"
#include "cameras/CameraRotating.h"
#include "cameras/Rotate_CharacterByTouch.h"
#include "platform/input/Input.h"
#include "platform/store/ProgressStore.h"
#include "platform/ui/Ui.h"
#include "promo/Cross_Promotion.h"

void register_camera_classes(engine::Registry& registry);
void register_promo_classes(engine::Registry& registry);
void register_garage_classes(engine::Registry& registry);

namespace {
std::atomic<long long> g_allocations{0};
}  // namespace

void* operator new(std::size_t size) {
    ++g_allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using nlohmann::json;

std::unique_ptr<engine::Engine> showcase() {
    auto& registry = engine::Registry::global();
    if (!registry.find("CamMovement")) {
        engine::register_ui_classes(registry);
        register_garage_classes(registry);
        register_promo_classes(registry);
        register_camera_classes(registry);
    }
    json objects = json::array(
        {{{"name", "Look"}, {"components", {{{"class", "CamMovement"}}}}},
         {{"name", "Center"}, {"position", {0, 1, 0}}},
         {{"name", "Orbit"},
          {"position", {0, 3, -8}},
          {"components", {{{"class", "CameraRotating"}, {"center", "/Center"}}}}},
         {{"name", "Bus"},
          {"components", {{{"class", "Rotate_CharacterByTouch"}, {"center", "/Orbit"}}}}},
         {{"name", "Strip"},
          {"components",
           {{{"class", "Cross_Promotion"},
             {"content", "/Strip/content"},
             {"Increament_speed", 0.001},  // never reaches a stop while measured
             {"Button_positions", {{0, 0, 0}, {-300, 0, 0}, {-600, 0, 0}}}}}},
          {"children", {{{"name", "content"}}}}}});
    engine::Content content;
    content.add_scene("bench", {{"name", "bench"}, {"objects", objects}}, true);
    // The runs share one save; none of them writes to it.
    static const auto store = ProgressStore::in_memory();
    auto eng = std::make_unique<engine::Engine>(std::move(content), *store);
    eng->load_scene_now(0);
    for (int i = 0; i < 180; ++i) eng->frame(1.0 / 60);  // past the strip's start delay
    engine::Input::get().touch_begin(0, {400, 300, 0});
    eng->frame(1.0 / 60);
    return eng;
}

// Runs one behaviour's per-frame step with a finger moving every frame.
template <typename T>
void per_frame(benchmark::State& state, const char* path) {
    auto eng = showcase();
    T* behaviour = eng->scene().find(path)->template get_component<T>();
    float x = 400;
    long long frames = 0;
    const long long before = g_allocations.load();
    for (auto _ : state) {
        x = x > 900 ? 400 : x + 3;
        engine::Input::get().touch_move(0, {x, 300, 0});
        behaviour->on_frame();
        ++frames;
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(g_allocations.load() - before) / static_cast<double>(frames);
    engine::Input::get().clear();
}

void BM_CamMovement(benchmark::State& s) {
    per_frame<CamMovement>(s, "/Look");
}
void BM_CameraRotating(benchmark::State& s) {
    per_frame<CameraRotating>(s, "/Orbit");
}
void BM_Rotate_CharacterByTouch(benchmark::State& s) {
    per_frame<Rotate_CharacterByTouch>(s, "/Bus");
}
void BM_CrossPromotionMoving(benchmark::State& s) {
    per_frame<Cross_Promotion>(s, "/Strip");
}

// A whole cycle of the strip at its real speeds (three stops 300 apart: 21 s of frames).
void BM_CrossPromotionCycle(benchmark::State& state) {
    auto eng = showcase();
    auto* strip = eng->scene().find("/Strip")->get_component<Cross_Promotion>();
    strip->Increament_speed = 60;
    long long pauses = 0, allocations = 0, frames = 0;
    for (auto _ : state) {
        for (int i = 0; i < 21 * 60; ++i) {
            const bool moving = strip->IsMoving;
            const long long before = g_allocations.load();
            strip->on_frame();
            allocations += g_allocations.load() - before;
            if (moving && !strip->IsMoving) ++pauses;
            eng->frame(1.0 / 60);  // lets the pauses end (not counted)
            ++frames;
        }
    }
    state.counters["allocs_per_pause"] =
        pauses ? static_cast<double>(allocations) / static_cast<double>(pauses) : 0;
    state.counters["pauses"] = static_cast<double>(pauses);
}

BENCHMARK(BM_CamMovement);
BENCHMARK(BM_CameraRotating);
BENCHMARK(BM_Rotate_CharacterByTouch);
BENCHMARK(BM_CrossPromotionMoving);
BENCHMARK(BM_CrossPromotionCycle)->Iterations(2);

}  // namespace
