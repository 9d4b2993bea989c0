// Physics step cost of a busy level, and how fast the proving ground's lap runs headless.
//
//   PhysicsStepBusyLevel  one 0.02 s frame (one physics step with every component's step) of the
//                         proving ground filled up to 1 bus, 1 AI bus, 30 path-following cars
//                         and 300 static colliders
//   ProvingGroundLap      the AI bus's lap of the proving ground at 60 frames a second; the
//                         counter x_real_time is simulated seconds per wall-clock second
#include <benchmark/benchmark.h>

#include <chrono>

#include "app/Game.h"
#include "platform/path/Path.h"
#include "platform/physics/Physics.h"
#include "platform/vehicle/Vehicle.h"

using namespace engine;

namespace {

std::unique_ptr<Engine> proving_ground() {
    register_all_classes();
    auto eng = std::make_unique<Engine>(Content(default_content_dir()));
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

}  // namespace
