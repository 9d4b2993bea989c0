#include "Loading.h"

#include <string>

#include "platform/engine/Reflection.h"
#include "platform/log/Log.h"

// The load in progress reads as a text: "none" before the loader starts, else the scene it loads
// and where the load stands. It is working state: scene data cannot set it.
template <>
struct engine::TypeOf<std::shared_ptr<engine::SceneLoad>> {
    class Ops final : public TypeOps {
      public:
        Kind kind() const override { return Kind::text; }
        std::string type_name() const override { return "scene load"; }
        void load(const nlohmann::json& /*data*/, void* /*value*/,
                  const LoadContext& ctx) const override {
            ctx.error("the load in progress is working state, not scene data");
        }
        std::string to_text(const void* value) const override {
            const auto& load = *static_cast<const std::shared_ptr<SceneLoad>*>(value);
            if (!load) return "none";
            const char* state = load->done() ? "done" : load->allow_activation ? "loading" : "held";
            return "scene " + std::to_string(load->build_index()) + " " + state;
        }
    };
    static const TypeOps* get() {
        static Ops ops;
        return &ops;
    }
};

void Loading::on_start() {
    if (engine::Image* bar = fill_bar.get()) bar->set_fill(0);
    // A caller may come from a paused level.
    engine::engine().set_time_scale(1);
    if (is_gamePlay)
        load_scens(0);
    else
        load_scen(0);
}

void Loading::load_scens(int /*n*/) {
    operation = engine::engine().load_scene_async(scen_index);
    operation->allow_activation = true;
}

void Loading::load_scen(int /*n*/) {
    start_routine(fill_and_load());
}

engine::Routine Loading::fill_and_load() {
    operation = engine::engine().load_scene_async(scen_index);
    operation->allow_activation = false;
    if (!fill_bar) logging::warn("Loading: no fill_bar; the scene activates once it is loaded");
    if (waitTime <= 0) logging::warn("Loading: waitTime ", waitTime, " fills the bar at once");
    while (!operation->done()) {
        engine::Image* bar = fill_bar.get();
        if (!bar) {
            operation->allow_activation = true;
        } else if (bar->fill() != 1.0f) {
            // A zero or negative time would give an endless or undefined fill.
            float step = waitTime > 0 ? (1.0f / waitTime) * engine::engine().delta_time() : 1.0f;
            bar->set_fill(bar->fill() + step);
        } else {
            operation->allow_activation = true;
        }
        co_await engine::next_frame();
    }
}

void Loading::reflect(engine::ClassBuilder<Loading>& c) {
    c.field("fill_bar", &Loading::fill_bar)
        .field("prctage_txt", &Loading::prctage_txt)
        .field("scen_index", &Loading::scen_index)
        .field("operation", &Loading::operation)
        .field("waitTime", &Loading::waitTime)
        .field("is_gamePlay", &Loading::is_gamePlay)
        .op("load_scens", &Loading::load_scens)
        .op("load_scen", &Loading::load_scen);
}
