// Physics step cost of a busy level, and how fast the proving ground's lap runs headless.
//
//   PhysicsStepBusyLevel  one 0.02 s frame (one physics step with every component's step) of the
//                         proving ground filled up to 1 bus, 1 AI bus, 30 path-following cars
//                         and 300 static colliders
//   ProvingGroundLap      the AI bus's lap of the proving ground at 60 frames a second; the
//                         counter x_real_time is simulated seconds per wall-clock second
//   CityTraffic/G/K       one physics step of a city of G x G blocks on flat ground with K
//                         path-following cars (kinematic, each with its stop zone) round every
//                         block; us_per_car is the step's cost shared out over the cars
//   BusiestLevel          one 0.02 s frame of career level 16 being played: the bus, its
//                         traffic, lights, waypoint cars, pedestrians and police
#include <benchmark/benchmark.h>

#include <chrono>

#include <nlohmann/json.hpp>

#include "app/Game.h"
#include "core/SavedKeys.h"
#include "platform/path/Path.h"
#include "platform/physics/Physics.h"
#include "platform/store/ProgressStore.h"
#include "platform/vehicle/Vehicle.h"

using namespace engine;

namespace {

std::unique_ptr<Engine> proving_ground() {
    register_all_classes();
    // The runs share one save; none of them writes to it.
    static const auto store = ProgressStore::in_memory();
    auto eng = std::make_unique<Engine>(Content(default_content_dir()), *store);
    if (!eng->load_scene_now("proving_ground")) return nullptr;
    return eng;
}

Object* find(Engine& eng, const std::string& name) {
    for (auto& r : eng.scene().roots())
        if (r->name() == name) return r.get();
    return nullptr;
}

void PhysicsStepBusyLevel(benchmark::State& state) {
    auto eng = proving_ground();
    if (!eng) {
        state.SkipWithError("proving_ground does not load");
        return;
    }
    auto* lane = find(*eng, "CarLane")->get_component<WaypointPath>();
    Polyline line = lane->line();
    for (int i = 1; i < 30; ++i) {  // the scene has one car already
        Vec3 at = line.at(line.length() * static_cast<float>(i) / 30);
        Object* car = eng->instantiate(TemplateRef{"proving_car"}, at, Quat{});
        car->get_component<PathFollower>()->path = CompRef<WaypointPath>(lane);
    }
    int statics = 0;
    for (auto& r : eng->scene().roots())
        for (auto& c : r->components())
            if (dynamic_cast<Collider*>(c.get()) && !dynamic_cast<Collider*>(c.get())->is_trigger &&
                !r->get_component<Rigidbody>())
                ++statics;
    for (int i = 0; statics < 300; ++i, ++statics) {  // buildings beside the roads
        Object* b = eng->create_object("Building" + std::to_string(i));
        float side = i % 2 ? 1.0f : -1.0f;
        b->set_position({-240.0f + 16.0f * static_cast<float>((i / 2) % 30), 0,
                         side * (70.0f + 20.0f * static_cast<float>(i / 60))});
        auto* box = b->add_component<BoxCollider>();
        box->size = {10, 12, 10};
        box->center = {0, 6, 0};
        b->set_active(false);  // the collider registers on activation
        b->set_active(true);
    }
    for (int i = 0; i < 100; ++i) eng->frame(Engine::kPhysicsStep);  // settle
    PhysicsWorld* world = PhysicsWorld::find(*eng);
    for (auto _ : state) eng->frame(Engine::kPhysicsStep);
    state.counters["bodies"] = static_cast<double>(world->body_count());
    state.counters["colliders"] = static_cast<double>(world->collider_count());
}
BENCHMARK(PhysicsStepBusyLevel)->Unit(benchmark::kMicrosecond);

void ProvingGroundLap(benchmark::State& state) {
    double simulated = 0, wall = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto eng = proving_ground();
        Object* ai = eng ? find(*eng, "AiBus") : nullptr;
        if (!ai) {
            state.SkipWithError("proving_ground has no AiBus");
            return;
        }
        Polyline lane = find(*eng, "AiLane")->get_component<WaypointPath>()->line();
        state.ResumeTiming();
        auto start = std::chrono::steady_clock::now();
        float travelled = 0, last = lane.project(ai->position());
        int frames = 0;
        while (travelled < lane.length() && frames < 60 * 300) {
            eng->frame(1.0 / 60);
            ++frames;
            float now = lane.project(ai->position());
            float step = now - last;
            if (step < -lane.length() / 2) step += lane.length();
            travelled += step;
            last = now;
        }
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        simulated += frames / 60.0;
        state.PauseTiming();
        eng.reset();
        state.ResumeTiming();
    }
    state.counters["lap_s"] = simulated / static_cast<double>(state.iterations());
    state.counters["x_real_time"] = wall > 0 ? simulated / wall : 0;
}
BENCHMARK(ProvingGroundLap)->Unit(benchmark::kMillisecond);

nlohmann::json traffic_city(int blocks, int cars_per_block) {
    using nlohmann::json;
    const float block = 100, lane = 10;
    json objects = json::array();
    float span = blocks * block;
    objects.push_back({{"name", "Ground"},
                       {"position", {span / 2, 0, span / 2}},
                       {"components",
                        {{{"class", "BoxCollider"},
                          {"size", {span + 200, 1, span + 200}},
                          {"center", {0, -0.5, 0}}}}}});
    for (int i = 0; i < blocks; ++i)
        for (int j = 0; j < blocks; ++j) {
            float x0 = i * block + lane, z0 = j * block + lane;
            float x1 = (i + 1) * block - lane, z1 = (j + 1) * block - lane;
            std::string lane_name = "Lane_" + std::to_string(i) + "_" + std::to_string(j);
            objects.push_back({{"name", lane_name},
                               {"components",
                                {{{"class", "WaypointPath"},
                                  {"points", {{x0, 0, z0}, {x1, 0, z0}, {x1, 0, z1}, {x0, 0, z1}}},
                                  {"loop", true}}}}});
            for (int k = 0; k < cars_per_block; ++k) {
                // Spread along the loop's four sides.
                float t = static_cast<float>(k) / cars_per_block * 4;
                int side = static_cast<int>(t);
                float f = t - side;
                float pts[4][2] = {{x0, z0}, {x1, z0}, {x1, z1}, {x0, z1}};
                float* a = pts[side];
                float* b = pts[(side + 1) % 4];
                json car = {
                    {"name", "Car"},
                    {"tag", "car"},
                    {"position", {a[0] + (b[0] - a[0]) * f, 0, a[1] + (b[1] - a[1]) * f}},
                    {"components",
                     {{{"class", "Rigidbody"}, {"mass", 1200}, {"is_kinematic", true}},
                      {{"class", "BoxCollider"},
                       {"size", {1.8, 1.5, 4.2}},
                       {"center", {0, 0.75, 0}}},
                      {{"class", "PathFollower"}, {"path", "/" + lane_name}, {"speed", 8}}}},
                    {"children",
                     {{{"name", "StopZone"},
                       {"position", {0, 0, 6.5}},
                       {"components",
                        {{{"class", "BoxCollider"},
                          {"size", {3, 2, 8}},
                          {"center", {0, 1, 0}},
                          {"is_trigger", true}},
                         {{"class", "stop_me"}}}}}}}};
                objects.push_back(car);
            }
        }
    return {{"name", "traffic"}, {"objects", objects}};
}

void CityTraffic(benchmark::State& state) {
    register_all_classes();
    int blocks = static_cast<int>(state.range(0));
    int per_block = static_cast<int>(state.range(1));
    Content content(default_content_dir());
    content.add_scene("traffic", traffic_city(blocks, per_block));
    auto eng_store = ProgressStore::in_memory();
    Engine eng(std::move(content), *eng_store);
    if (!eng.load_scene_now("traffic")) {
        state.SkipWithError("the traffic scene does not load");
        return;
    }
    for (int i = 0; i < 50; ++i) eng.frame(Engine::kPhysicsStep);  // settle
    for (auto _ : state) eng.frame(Engine::kPhysicsStep);
    double cars = blocks * blocks * per_block;
    state.counters["cars"] = cars;
    state.counters["us_per_car"] = benchmark::Counter(
        cars * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
// Constant density (10 cars round every block, the city growing), then ever more cars on the same
// 3 x 3 blocks (a 4 x 4 grid of intersections).
BENCHMARK(CityTraffic)
    ->ArgsProduct({{1, 2, 4, 8}, {10}})
    ->Args({3, 5})
    ->Args({3, 20})
    ->Args({3, 71})
    ->Unit(benchmark::kMicrosecond);

void BusiestLevel(benchmark::State& state) {
    register_all_classes();
    auto store = ProgressStore::in_memory();
    store->set_int(key::mode, 1);
    store->set_int(key::level_no, 16);
    Engine eng{Content(default_content_dir()), *store};
    if (!eng.load_scene_now("career")) {
        state.SkipWithError("the career scene does not load");
        return;
    }
    for (int i = 0; i < 5; ++i) eng.frame(Engine::kPhysicsStep);
    Object* starter = nullptr;
    for (auto& r : eng.scene().roots())
        if (r->name() == "Starter") starter = r.get();
    if (!starter || !starter->get_component("GameStarter")) {
        state.SkipWithError("no level start-up");
        return;
    }
    invoke_op(*starter->get_component("GameStarter"), "callPanelShow");
    for (int i = 0; i < 300; ++i) eng.frame(Engine::kPhysicsStep);  // the level under way
    PhysicsWorld* world = PhysicsWorld::find(eng);
    for (auto _ : state) eng.frame(Engine::kPhysicsStep);
    state.counters["bodies"] = static_cast<double>(world ? world->body_count() : 0);
    state.counters["colliders"] = static_cast<double>(world ? world->collider_count() : 0);
}
BENCHMARK(BusiestLevel)->Unit(benchmark::kMicrosecond);

}  // namespace
