// Engine costs: per-frame dispatch against a plain loop of virtual calls over the same objects,
// and loading a scene file of 1,000 objects.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/engine/Engine.h"
#include "platform/store/ProgressStore.h"

using namespace engine;
using nlohmann::json;

namespace {

class Ticker : public Component {
  public:
    std::int32_t ticks = 0;
    std::int32_t step = 1;
    void on_frame() override { ticks += step; }
    static void reflect(ClassBuilder<Ticker>& c) {
        c.field("ticks", &Ticker::ticks).field("step", &Ticker::step);
    }
};

void ensure_registered() {
    if (!Registry::global().find("Ticker")) Registry::global().add<Ticker>("Ticker");
}

json ticker_scene(int n) {
    json objects = json::array();
    for (int i = 0; i < n; ++i)
        objects.push_back({{"name", "t" + std::to_string(i)},
                           {"position", {i * 1.0, 0, 0}},
                           {"components", json::array({{{"class", "Ticker"}, {"step", 1}}})}});
    return {{"name", "tickers"}, {"objects", objects}};
}

void BM_FrameDispatch(benchmark::State& state) {
    ensure_registered();
    Content content;
    content.add_scene("tickers", ticker_scene(static_cast<int>(state.range(0))), true);
    auto eng_store = ProgressStore::in_memory();
    Engine eng(std::move(content), *eng_store);
    eng.load_scene_now(0);
    eng.set_time_scale(0);  // no physics steps: only the per-frame dispatch is measured
    eng.frame(1.0 / 60);    // start steps out of the way
    for (auto _ : state) eng.frame(1.0 / 60);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FrameDispatch)->Arg(10000);

// The floor: the same components, one virtual call each, in a plain loop.
void BM_PlainVirtualLoop(benchmark::State& state) {
    ensure_registered();
    std::vector<std::unique_ptr<Object>> objects;
    std::vector<Component*> components;
    for (int i = 0; i < state.range(0); ++i) {
        objects.push_back(std::make_unique<Object>("t" + std::to_string(i)));
        components.push_back(objects.back()->add_component<Ticker>());
    }
    for (auto _ : state) {
        for (Component* c : components) c->on_frame();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PlainVirtualLoop)->Arg(10000);

// Reading, parsing and building a 1,000-object scene file from disk, as a scene switch does.
void BM_LoadSceneFile(benchmark::State& state) {
    ensure_registered();
    namespace fs = std::filesystem;
    fs::path root = fs::temp_directory_path() / ("zorvane-bench-" + std::to_string(::getpid()));
    fs::create_directories(root / "scenes");
    std::ofstream(root / "scenes" / "manifest.json") << R"({"build": ["big"]})";
    std::ofstream(root / "scenes" / "big.json")
        << ticker_scene(static_cast<int>(state.range(0))).dump(1);
    for (auto _ : state) {
        auto eng_store = ProgressStore::in_memory();
        Engine eng{Content(root),
                   *eng_store};  // a new content cache: the file is read and parsed each time
        benchmark::DoNotOptimize(eng.load_scene_now(0));
    }
    fs::remove_all(root);
}
BENCHMARK(BM_LoadSceneFile)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
