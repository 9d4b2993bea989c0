#pragma once
// The engine: scenes, the frame loop, the two clocks, operations scheduled by name, deferred
// routines, destruction and the process-wide services the game reaches.
//
// One frame, always in this order (Engine::frame):
//   1. input: systems read input (Systems::input)
//   2. physics: as many fixed 0.02 s steps as the scaled time of this frame holds (none at time
//      scale 0, at most 8 per frame); each step runs every active component's on_physics_step,
//      then the physics system (Systems::physics_step), which delivers trigger and collision
//      reports
//   3. start steps of components that became active since the last frame, then every active
//      component's per-frame step (on_frame)
//   4. deferred routines whose wait is over, in the order they were started
//   5. operations scheduled by name whose time has come, earliest first
//   6. end of frame: destruction of objects marked for it, then a pending scene switch (the old
//      scene is taken down, the new one built and activated)
//   7. late systems (rendering): Systems::late_frame
//
// Clocks: real time advances by the frame's real duration; scaled time by real duration times
// the time scale. Everything that the game calls "seconds" waits on scaled time unless it says
// real time.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "Content.h"
#include "Object.h"
#include "Reflection.h"
#include "Routine.h"
#include "Scene.h"

class ProgressStore;
struct Services;

namespace engine {

// A subsystem that rides on the frame loop (physics, input, renderer, audio backend).
class System {
  public:
    virtual ~System() = default;
    virtual void input() {}
    virtual void physics_step(float /*dt*/) {}
    virtual void late_frame() {}
    // The scene is about to be taken down, or was just built.
    virtual void scene_unloading(Scene& /*scene*/) {}
    virtual void scene_loaded(Scene& /*scene*/) {}
};

// A background scene load. `done` stays false while activation is held back.
class SceneLoad {
  public:
    int build_index() const { return build_index_; }
    bool allow_activation = true;
    bool done() const { return done_; }
    // 0..0.9 while loading, 1 once done (as engines usually report it).
    float progress() const { return progress_; }

  private:
    friend class Engine;
    int build_index_ = -1;
    bool done_ = false;
    bool ready_ = false;  // loaded, waiting for activation
    float progress_ = 0;
    double ready_at_ = 0;  // real time when the simulated loading time is over
    std::shared_ptr<ParsedScene> data_;
};

class Engine {
  public:
    static constexpr float kPhysicsStep = 0.02f;

    // The store is the saved progress the game reads and writes; it must outlive the engine.
    Engine(Content content, ProgressStore& store);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine of this process (the last one made). Game code reaches the world through it.
    static Engine& current() {
        if (!current_) no_engine();
        return *current_;
    }
    static bool has_current() { return current_ != nullptr; }

    // --- Services and store (given by the runner) ---
    ProgressStore& store() { return store_; }
    void set_services(Services* services) { services_ = services; }
    // Always there: until the runner sets the game's, every service is a no-op stand-in.
    Services& services();
    Content& content() { return content_; }
    void add_system(System* system);
    void remove_system(System* system);
    // A system the engine owns from now on (a package's per-engine state, such as the physics
    // world): it rides on the loop like any other and is destroyed with the engine, after the
    // scene has been taken down.
    template <typename T>
    T& own_system(std::unique_ptr<T> system) {
        T& ref = *system;
        add_system(system.get());
        owned_systems_.push_back(std::move(system));
        found_systems_.clear();
        return ref;
    }
    // The first owned system of this type, or nullptr.
    // Asked for every frame by many components: the answer is kept per type until the next
    // system is taken on.
    template <typename T>
    T* find_system() const {
        static const size_t slot = next_system_slot();
        if (slot < found_systems_.size() && found_systems_[slot].known)
            return static_cast<T*>(found_systems_[slot].system);
        T* found = nullptr;
        for (auto& s : owned_systems_)
            if (auto* t = dynamic_cast<T*>(s.get())) {
                found = t;
                break;
            }
        if (found_systems_.size() <= slot) found_systems_.resize(slot + 1);
        found_systems_[slot] = {found, true};
        return found;
    }

    // --- Scenes ---
    Scene& scene() { return *scene_; }
    // Builds and activates a scene now (runs creation and activation steps, no frame). Returns
    // false (keeping the current scene) when the scene cannot be loaded.
    bool load_scene_now(int build_index);
    bool load_scene_now(const std::string& name);
    // Switches at the end of this frame.
    void load_scene(int build_index);
    // Starts a background load; the scene replaces the current one at the end of the first frame
    // in which it is loaded and allowed to activate.
    std::shared_ptr<SceneLoad> load_scene_async(int build_index);
    // How long a background load takes, in real seconds (tests stretch it).
    void set_simulated_load_time(double seconds) { simulated_load_time_ = seconds; }
    const std::string& scene_name() const { return scene_->name(); }
    int scene_build_index() const { return scene_->build_index(); }

    // Places a copy of a template in the active scene. It is active unless its data says
    // otherwise, and runs its creation and activation steps at once when active in the hierarchy.
    Object* instantiate(const TemplateRef& tmpl, const Vec3& position, const Quat& rotation,
                        Object* parent = nullptr);
    Object* instantiate(const TemplateRef& tmpl);  // at the template's own position and rotation
    // Makes a fresh empty object (a root unless a parent is given), active.
    Object* create_object(const std::string& name, Object* parent = nullptr);
    // Marks an object for destruction at the end of the frame, or after `delay` s of scaled time.
    void destroy(Object* object, float delay = 0);

    // First active object with this tag, in tree order; nullptr when none.
    Object* find_with_tag(std::string_view tag) const;
    // The first active object tagged "MainCamera".
    Object* main_camera() const;
    // Runs the operation on every component of the main camera object that has it; nothing
    // answers, nothing happens. Returns how many components ran it.
    int send_to_main_camera(std::string_view op);

    // --- Loop and clocks ---
    // Advances one frame of `real_dt` seconds (the headless runner passes 1/fps).
    void frame(double real_dt);
    float time_scale() const { return time_scale_; }
    void set_time_scale(float scale) { time_scale_ = scale < 0 ? 0 : scale; }
    double time() const { return scaled_time_; }
    double real_time() const { return real_time_; }
    // Scaled seconds of this frame; the fixed step while a physics step runs.
    float delta_time() const { return in_physics_ ? kPhysicsStep : delta_; }
    float real_delta_time() const { return real_delta_; }
    unsigned long long frame_count() const { return frame_count_; }
    // Which phase the engine is in: during physics steps delta_time() reads the fixed step.
    bool in_physics_step() const { return in_physics_; }

    // --- Application focus, as the platform reports it ---
    // Tells every active and enabled component (on_application_focus), at once.
    void application_focus_changed(bool focused);
    bool application_focused() const { return focused_; }

    // --- Randomness: one seedable source ---
    void seed(std::uint64_t seed) { rng_.seed(seed); }
    // Uniform in [min, max); min when max <= min.
    int random_range(int min, int max);
    float random_value();  // uniform in [0, 1)

    // --- Used by Component and Object ---
    void schedule(Component& component, std::string_view op, float delay);
    void start_routine(Component& component, Routine routine);
    void on_activated(Component& component);
    void on_deactivated(Component& component);
    void on_object_deactivated(Object& object);
    void on_component_added(Component& component);
    void on_component_destroyed(Component& component);
    // Called by WaitFor::await_suspend.
    void fill_wait(WaitState& wait, WaitKind kind, double seconds, std::function<bool()> condition);

    // Counts for tests and the tree dump.
    size_t routine_count() const;
    size_t scheduled_count() const { return scheduled_.size(); }

  private:
    static inline Engine* current_ = nullptr;
    [[noreturn]] static void no_engine();

    struct RoutineEntry {
        Object* owner;
        std::shared_ptr<LifeToken> owner_life;
        Routine::Handle handle;
        bool dead = false;
    };
    struct Scheduled {
        WeakRef<Component> target;
        std::string op;
        double due;
        unsigned long long seq;
    };
    struct DelayedDestroy {
        ObjRef object;
        double due;
    };

    // Runs `step` on every component of `list` that is active and started, in list order.
    // `running` keeps those that were, remade when `stale` says activity changed; a change
    // during the steps finishes the pass over the whole list.
    template <typename Step>
    void run_active(const std::vector<Component*>& list, std::vector<Component*>& running,
                    bool& stale, Step step);
    void activity_changed() { frames_stale_ = physics_stale_ = true; }
    // Only the lists the component is in can change (a lamp switched on and off each step
    // leaves the step lists alone).
    void activity_changed(const Component& component) {
        const ClassInfo* info = component.class_info();
        if (!info || info->has_frame_step) frames_stale_ = true;
        if (!info || info->has_physics_step) physics_stale_ = true;
    }
    void run_physics();
    void run_starts_and_frames();
    void run_routines();
    void run_scheduled();
    void end_of_frame();
    void take_down_scene();
    bool switch_to(std::shared_ptr<ParsedScene> data, int build_index);
    void destroy_now(Object* object);
    // Frees what destroy_now took out, after dropping it from the component lists in one pass.
    void sweep();
    void adopt(Object& object, Scene* scene);
    void for_each_system(const std::function<void(System&)>& fn);
    Object* place(const TemplateRef& tmpl, const Vec3* position, const Quat* rotation,
                  Object* parent);
    void reap_routines();

    Content content_;
    std::unique_ptr<Scene> scene_;
    ProgressStore& store_;
    Services* services_ = nullptr;
    std::unique_ptr<Services> no_services_;
    std::vector<System*> systems_;
    std::vector<std::unique_ptr<System>> owned_systems_;
    struct FoundSystem {
        System* system = nullptr;  // as the type asked for, cast back by find_system
        bool known = false;
    };
    static size_t next_system_slot();
    mutable std::vector<FoundSystem> found_systems_;  // by a number per type asked for

    std::vector<Component*> components_;    // every live component, in creation order
    std::vector<Component*> frame_list_;    // those with a per-frame step, in creation order
    std::vector<Component*> physics_list_;  // those with a physics step
    std::vector<Component*> start_queue_;
    // Of the two lists above, the components active and started (the ones that get the step).
    std::vector<Component*> frame_running_;
    std::vector<Component*> physics_running_;
    bool frames_stale_ = true;
    bool physics_stale_ = true;
    unsigned long long component_seq_ = 0;
    bool components_dirty_ = false;
    std::vector<RoutineEntry> routines_;
    std::vector<Scheduled> scheduled_;
    unsigned long long schedule_seq_ = 0;
    std::vector<DelayedDestroy> delayed_destroys_;
    std::vector<ObjRef> destroy_queue_;
    std::vector<std::unique_ptr<Object>> graveyard_;

    int pending_scene_ = -2;  // -2: none
    std::shared_ptr<ParsedScene> pending_data_;
    std::vector<std::shared_ptr<SceneLoad>> loads_;
    double simulated_load_time_ = 0;

    float time_scale_ = 1;
    double scaled_time_ = 0;
    double real_time_ = 0;
    float delta_ = 0;
    float real_delta_ = 0;
    double physics_accumulator_ = 0;
    bool in_physics_ = false;
    unsigned long long frame_count_ = 0;
    bool focused_ = true;
    std::mt19937_64 rng_{12345};
};

// Shorthands for game code.
inline Engine& engine() {
    return Engine::current();
}

}  // namespace engine
