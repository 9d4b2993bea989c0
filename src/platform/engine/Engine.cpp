/*
 * Drives scenes, objects and components through their lives and through the phases of a frame.
 * Objects built from parsed data are attached to the scene, registered by `adopt`, then activated,
 * which queues start steps and marks the cached step lists stale. Destruction runs the other way
 * in two stages: `destroy_now` runs the steps and moves the object to `graveyard_`, and `sweep`
 * later drops the raw component pointers and frees the memory. Game code can re-enter the engine
 * from nearly any step, so the loops here use indices, snapshots or weak references, and list
 * removal is put off until `sweep` or `reap_routines`.
 */
#include "Engine.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>

#include "SceneFile.h"
#include "platform/log/Log.h"
#include "platform/services/Services.h"
#include "platform/store/ProgressStore.h"

namespace engine {

namespace {
// With steps of 0.02 s this caps the simulated time of one frame at 0.16 s.
constexpr int kMaxPhysicsStepsPerFrame = 8;
// Placing a template runs its creation steps, which may place further templates. Past this many
// placements inside one another the chain is a loop (a template that places itself) and the
// next placement is refused.
constexpr int kMaxNestedPlacements = 16;
// Counts the template placements whose activation is still on the call stack. It is shared by the
// whole process, not kept per engine.
int g_nested_placements = 0;
}  // namespace

// Returning from here sends the coroutine to its final suspend point, so the exception does not
// leave `resume()` and the other routines of the frame still run.
void Routine::promise_type::unhandled_exception() {
    logging::error("a deferred routine threw; it ends here");
}

// Stores the wait in the coroutine's own promise, where `run_routines` reads it each frame to
// decide whether to resume.
void WaitFor::await_suspend(Routine::Handle h) const {
    Engine::current().fill_wait(h.promise().wait, kind, seconds, condition);
}

Engine::Engine(Content content, ProgressStore& store)
    : content_(std::move(content)), store_(store) {
    // An empty scene with index -1 stands in until the first load, because `scene()`,
    // `find_with_tag` and `place` dereference `scene_` without a check.
    scene_ = std::make_unique<Scene>("", -1);
    current_ = this;
    Registry::global().reset_class_wide_values();
}

// The scene goes first, while the systems are still registered and can hear `scene_unloading`.
// Routines that outlived it are then destroyed by hand, since a coroutine handle does not free its
// frame.
Engine::~Engine() {
    take_down_scene();
    for (auto& r : routines_)
        if (r.handle) r.handle.destroy();
    routines_.clear();
    // Owned systems last, newest first: the scene's components may have talked to them.
    while (!owned_systems_.empty()) {
        // Taken off the loop list before the owner frees it, so `systems_` holds no dangling
        // pointer while the remaining systems are destroyed.
        remove_system(owned_systems_.back().get());
        owned_systems_.pop_back();
    }
    // An engine made later has already replaced `current_` and must keep its place.
    if (current_ == this) current_ = nullptr;
}

void Engine::no_engine() {
    throw std::logic_error("no engine");
}

Services& Engine::services() {
    if (services_) return *services_;
    if (!no_services_) no_services_ = std::make_unique<Services>();
    return *no_services_;
}

// Keeps a plain pointer: a system not handed to `own_system` must be removed by its owner before
// it dies. Adding one twice makes it run twice per phase.
void Engine::add_system(System* system) {
    systems_.push_back(system);
}

void Engine::for_each_system(const std::function<void(System&)>& fn) {
    // By index: a system may join (the physics world, at its first body) while others run.
    for (size_t i = 0; i < systems_.size(); ++i) fn(*systems_[i]);
}

void Engine::remove_system(System* system) {
    systems_.erase(std::remove(systems_.begin(), systems_.end(), system), systems_.end());
}

// --- Scenes -------------------------------------------------------------------------------

void Engine::adopt(Object& o, Scene* scene) {
    // Registers a whole subtree, parents before children, so creation order follows the tree. Call
    // it once per object: a second call would enter its components in the lists again.
    o.scene_ = scene;
    if (scene) scene->shape_changed();
    for (auto& c : o.components_) on_component_added(*c);
    for (auto& ch : o.children_) adopt(*ch, scene);
}

// Null data returns before anything is touched. Build errors are only logged, and the switch goes
// ahead with the objects that were built.
bool Engine::switch_to(std::shared_ptr<ParsedScene> data, int build_index) {
    if (!data) return false;
    // The new objects are built before the old scene is taken down, but they join a scene and run
    // their steps only afterwards.
    BuildResult built = build_objects(*data, Registry::global(), content_);
    for (auto& e : built.errors) logging::warn(format_error(e));
    take_down_scene();
    scene_ = std::make_unique<Scene>(data->name, build_index);
    // All roots are attached before the first is activated, so creation steps can find objects in
    // later roots. The separate list also keeps the loop below unaffected when those steps add
    // roots to the scene.
    std::vector<Object*> roots;
    for (auto& r : built.roots) {
        Object* raw = scene_->add_root(std::move(r));
        adopt(*raw, scene_.get());
        roots.push_back(raw);
    }
    for (Object* r : roots)
        if (!r->is_destroyed()) r->propagate_activity(true);
    for_each_system([&](System& s) { s.scene_loaded(*scene_); });
    return true;
}

bool Engine::load_scene_now(int build_index) {
    auto data = content_.scene(build_index);
    if (!data) {
        logging::error("scene with build index ", build_index, " cannot be loaded");
        return false;
    }
    return switch_to(data, build_index);
}

bool Engine::load_scene_now(const std::string& name) {
    auto data = content_.scene(name);
    if (!data) {
        logging::error("scene '", name, "' cannot be loaded");
        return false;
    }
    // A scene outside the build list gets index -1.
    return switch_to(data, content_.build_index_of(name).value_or(-1));
}

// Only records the request; the index is checked when `end_of_frame` loads it. A second call in
// the same frame replaces the first.
void Engine::load_scene(int build_index) {
    pending_scene_ = build_index;
}

// The file is read here, on the calling thread; only the waiting is simulated. At real time 10
// with a load time of 0.5 the scene is ready at 10.5. A failed load still returns an object, but
// it stays at progress 0 and is never done.
std::shared_ptr<SceneLoad> Engine::load_scene_async(int build_index) {
    auto load = std::make_shared<SceneLoad>();
    load->build_index_ = build_index;
    load->data_ = content_.scene(build_index);
    load->ready_at_ = real_time_ + simulated_load_time_;
    if (!load->data_) logging::error("background load of build index ", build_index, " failed");
    loads_.push_back(load);
    return load;
}

// Leaves `scene_` in place but empty. Roots are destroyed until none remain, so a root added by a
// destruction step goes too.
void Engine::take_down_scene() {
    if (!scene_) return;
    for_each_system([&](System& s) { s.scene_unloading(*scene_); });
    // Deactivate everything first, then destroy: every component sees its deactivation before
    // any is destroyed, as when a scene is unloaded.
    for (auto& r : scene_->roots_)
        if (r->active_in_hierarchy()) r->propagate_activity(false);
    while (!scene_->roots_.empty()) destroy_now(scene_->roots_.back().get());
    sweep();
    reap_routines();
}

Object* Engine::instantiate(const TemplateRef& tmpl, const Vec3& position, const Quat& rotation,
                            Object* parent) {
    return place(tmpl, &position, &rotation, parent);
}

Object* Engine::instantiate(const TemplateRef& tmpl) {
    return place(tmpl, nullptr, nullptr, nullptr);
}

// A null position or rotation keeps the template's own. Only the first built root is placed.
Object* Engine::place(const TemplateRef& tmpl, const Vec3* position, const Quat* rotation,
                      Object* parent) {
    auto data = content_.template_data(tmpl.name);
    if (!data) {
        logging::error("template '", tmpl.name, "' cannot be instanced");
        return nullptr;
    }
    // A template that places itself while activating gets 16 copies, seen at counts 0 to 15; the
    // 17th attempt finds 16 and returns null.
    if (g_nested_placements >= kMaxNestedPlacements) {
        logging::error(data->file, ": template '", tmpl.name, "' placed under ",
                       parent ? parent->path() : std::string("the scene root"), " is ",
                       kMaxNestedPlacements,
                       " placements deep inside itself or others; refused (does it place itself?)");
        return nullptr;
    }
    BuildResult built = build_objects(*data, Registry::global(), content_);
    for (auto& e : built.errors) logging::warn(format_error(e));
    if (built.roots.empty()) return nullptr;
    // A parent that is already destroyed is ignored and the object becomes a root of the scene.
    if (parent && parent->is_destroyed()) parent = nullptr;
    // Placed where it belongs before any of its steps run.
    Object* raw = built.roots.front().get();
    if (parent) {
        raw->parent_ = parent;
        raw->mark_world_stale();
        parent->children_.push_back(std::move(built.roots.front()));
    } else {
        scene_->add_root(std::move(built.roots.front()));
    }
    if (position) raw->set_position(*position);
    if (rotation) raw->set_rotation(*rotation);
    // Registration comes before activation so these components get lower order numbers than
    // anything their creation steps place.
    adopt(*raw, scene_.get());
    // Only activation is counted, since that is where the template's own steps may place more.
    ++g_nested_placements;
    raw->propagate_activity(parent ? parent->active_in_hierarchy() : true);
    --g_nested_placements;
    return raw;
}

Object* Engine::create_object(const std::string& name, Object* parent) {
    auto obj = std::make_unique<Object>(name);
    Object* raw = obj.get();
    if (parent) {
        raw->parent_ = parent;
        raw->mark_world_stale();
        parent->children_.push_back(std::move(obj));
    } else {
        scene_->add_root(std::move(obj));
    }
    adopt(*raw, scene_.get());
    raw->propagate_activity(parent ? parent->active_in_hierarchy() : true);
    return raw;
}

// Null and already destroyed objects are ignored. A delay runs on scaled time, so it stands still
// at time scale 0: asked at 5 with a delay of 2, it falls due at 7.
void Engine::destroy(Object* object, float delay) {
    if (!object || object->is_destroyed()) return;
    if (delay > 0) {
        delayed_destroys_.push_back({ObjRef(object), scaled_time_ + delay});
        return;
    }
    object->destroy_pending_ = true;
    destroy_queue_.push_back(ObjRef(object));
}

// Runs deactivation and destruction steps at once and detaches the object, but leaves its memory
// alive until `sweep`.
void Engine::destroy_now(Object* object) {
    if (object->active_in_hierarchy()) object->propagate_activity(false);
    // Destruction steps, children first.
    std::function<void(Object&)> steps = [&](Object& o) {
        for (auto& ch : o.children_) steps(*ch);
        for (auto& c : o.components_) {
            // Components that were never created get no `on_destroy`. The flag is set before the
            // call, so a nested destruction cannot run it twice.
            if (c->created_ && !c->destroyed_) {
                c->destroyed_ = true;
                c->on_destroy();
            }
            on_component_destroyed(*c);
        }
    };
    steps(*object);
    on_object_deactivated(*object);
    object->mark_destroyed();
    // Ownership moves to the graveyard instead of ending here, because the component lists and a
    // pass in progress may still hold raw pointers into the object.
    std::unique_ptr<Object> owned;
    if (object->parent_) {
        auto& list = object->parent_->children_;
        for (auto it = list.begin(); it != list.end(); ++it)
            if (it->get() == object) {
                owned = std::move(*it);
                list.erase(it);
                break;
            }
    } else if (object->scene_) {
        owned = object->scene_->take_root(object);
    }
    if (owned) graveyard_.push_back(std::move(owned));
}

Object* Engine::find_with_tag(std::string_view tag) const {
    return scene_->find_with_tag(tag);
}

Object* Engine::main_camera() const {
    return scene_->find_with_tag("MainCamera");
}

int Engine::send_to_main_camera(std::string_view op) {
    Object* cam = main_camera();
    if (!cam) return 0;
    int ran = 0;
    // The operation may remove components from the camera, so the loop goes over weak references
    // rather than the live list.
    std::vector<WeakRef<Component>> targets;
    for (auto& c : cam->components()) targets.emplace_back(c.get());
    for (auto& t : targets) {
        Component* c = t.get();
        if (!c || !c->class_info()) continue;
        const OpInfo* info = c->class_info()->find_op(op);
        // Operations that take a parameter are skipped, as there is no value to pass.
        if (!info || info->param != ArgKind::none) continue;
        info->call(c, Value::none());
        ++ran;
    }
    return ran;
}

void Engine::application_focus_changed(bool focused) {
    // Stored first, so handlers that ask `application_focused()` read the new state.
    focused_ = focused;
    // A handler may add or remove components: visit the ones that were there, while they live.
    std::vector<WeakRef<Component>> targets;
    targets.reserve(components_.size());
    for (Component* c : components_)
        if (c && !c->removed_ && c->active_and_enabled()) targets.emplace_back(c);
    for (auto& t : targets)
        if (Component* c = t.get(); c && c->active_and_enabled()) c->on_application_focus(focused);
}

// --- Components, routines, scheduling ------------------------------------------------------

void Engine::on_component_added(Component& component) {
    // Numbers only grow and components are appended, so the lists stay sorted by `order_`; the
    // binary search in `run_active` depends on that.
    component.order_ = ++component_seq_;
    components_.push_back(&component);
    // Without class info there is no telling which steps exist, so the component joins both lists.
    const ClassInfo* info = component.class_info();
    if (!info || info->has_frame_step) frame_list_.push_back(&component);
    if (!info || info->has_physics_step) physics_list_.push_back(&component);
}

// Only flags the component. Erasing it here could shift a list that `run_active` is walking.
void Engine::on_component_destroyed(Component& component) {
    component.removed_ = true;
    if (Scene* scene = component.object().scene()) scene->shape_changed();
    components_dirty_ = true;
}

void Engine::sweep() {
    if (components_dirty_) {
        auto gone = [](Component* c) { return c == nullptr || c->removed_; };
        for (auto* list : {&components_, &frame_list_, &physics_list_, &start_queue_})
            std::erase_if(*list, gone);
        components_dirty_ = false;
        // The running lists are not swept themselves; marking them stale makes `run_active`
        // rebuild them before it touches a freed component.
        activity_changed();
    }
    // Must follow the list cleanup, which still reads `removed_` from these components.
    graveyard_.clear();
}

// `start_queued_` keeps a component that is switched off and on before its start from being queued
// twice.
void Engine::on_activated(Component& component) {
    activity_changed(component);
    if (!component.started_ && !component.start_queued_) {
        component.start_queued_ = true;
        start_queue_.push_back(&component);
    }
}

void Engine::on_deactivated(Component& component) {
    activity_changed(component);
}

// Marks instead of destroying, because the routine may be the one running right now and
// deactivating its own owner.
void Engine::on_object_deactivated(Object& object) {
    for (auto& r : routines_)
        if (r.owner == &object) r.dead = true;
}

// `seq` settles ties, so operations due at the same moment run in the order they were scheduled.
// The name is not looked up until then.
void Engine::schedule(Component& component, std::string_view op, float delay) {
    scheduled_.push_back(
        {WeakRef<Component>(&component), std::string(op), scaled_time_ + delay, schedule_seq_++});
}

// Takes over the coroutine handle, so each path must store or destroy it. A finished routine, or
// one whose owner is inactive, is dropped at once.
void Engine::start_routine(Component& component, Routine routine) {
    Routine::Handle h = routine.release();
    if (!h) return;
    Object& owner = component.object();
    if (h.done() || !owner.active_in_hierarchy()) {
        h.destroy();
        return;
    }
    routines_.push_back({&owner, owner.life_, h, false});
}

// The frame stamp holds the routine until a later frame, even for a wait of 0 seconds. A scaled
// wait of 0.5 filled at time 3 ends at 3.5.
void Engine::fill_wait(WaitState& wait, WaitKind kind, double seconds,
                       std::function<bool()> condition) {
    wait.kind = kind;
    wait.frame = frame_count_;
    wait.condition = std::move(condition);
    if (kind == WaitKind::scaled_seconds) wait.until_time = scaled_time_ + seconds;
    if (kind == WaitKind::real_seconds) wait.until_time = real_time_ + seconds;
}

size_t Engine::routine_count() const {
    size_t n = 0;
    for (auto& r : routines_)
        if (!r.dead) ++n;
    return n;
}

// Destroys each handle just before its entry is erased and keeps the rest in start order. A
// coroutine may only be destroyed while suspended, so `run_routines` calls this after its loop.
void Engine::reap_routines() {
    auto it = std::remove_if(routines_.begin(), routines_.end(), [](RoutineEntry& r) {
        if (r.dead || !r.owner_life->alive || r.handle.done()) {
            r.handle.destroy();
            return true;
        }
        return false;
    });
    routines_.erase(it, routines_.end());
}

void Engine::run_routines() {
    // The count is fixed up front: routines started during this pass are first looked at next
    // frame.
    size_t n = routines_.size();
    for (size_t i = 0; i < n; ++i) {
        if (routines_[i].dead || !routines_[i].owner_life->alive) {
            routines_[i].dead = true;
            continue;
        }
        Routine::Handle h = routines_[i].handle;
        if (h.done()) continue;
        WaitState& w = h.promise().wait;
        if (w.frame >= frame_count_) continue;  // waits at least until the next frame
        bool ready = false;
        switch (w.kind) {
            case WaitKind::none:
            case WaitKind::next_frame:
                ready = true;
                break;
            case WaitKind::scaled_seconds:
                ready = scaled_time_ >= w.until_time - 1e-9;
                break;
            case WaitKind::real_seconds:
                // The tolerance absorbs rounding in the summed clock: ten frames of 0.1 add up to
                // 0.9999999999999999, which must still end a wait of 1.
                ready = real_time_ >= w.until_time - 1e-9;
                break;
            case WaitKind::until:
                // A missing condition counts as met.
                ready = !w.condition || w.condition();
                break;
        }
        // The condition may have deactivated the owner.
        if (!ready || routines_[i].dead) continue;
        // Reset before resuming, since the routine writes its next wait into this same state.
        w.kind = WaitKind::none;
        h.resume();  // may add routines (the vector may move: index again afterwards)
    }
    reap_routines();
}

// Rescans the list for each pick because an operation may change it. At time 2, entries due at 2
// (seq 5), 1.5 (seq 7) and 2 (seq 3) run as seq 7, 3, 5.
void Engine::run_scheduled() {
    // Fire in due order; operations scheduled while firing wait for their own time.
    while (true) {
        auto best = scheduled_.end();
        for (auto it = scheduled_.begin(); it != scheduled_.end(); ++it) {
            if (it->due > scaled_time_ + 1e-9) continue;
            if (best == scheduled_.end() || it->due < best->due ||
                (it->due == best->due && it->seq < best->seq))
                best = it;
        }
        if (best == scheduled_.end()) break;
        // Taken out before it runs, as the operation may schedule more and move the vector.
        Scheduled s = std::move(*best);
        scheduled_.erase(best);
        Component* c = s.target.get();
        if (!c) continue;  // destroyed: cancelled
        if (!invoke_op(*c, s.op)) logging::warn("scheduled operation '", s.op, "' did not run");
    }
}

// Carries unused time over: a scaled frame of 0.05 s runs two steps and leaves 0.01, so the next
// such frame runs three.
void Engine::run_physics() {
    physics_accumulator_ += delta_;
    int steps = 0;
    while (physics_accumulator_ >= kPhysicsStep - 1e-7 && steps < kMaxPhysicsStepsPerFrame) {
        physics_accumulator_ -= kPhysicsStep;
        ++steps;
        in_physics_ = true;
        run_active(physics_list_, physics_running_, physics_stale_,
                   [](Component& c) { c.on_physics_step(); });
        for_each_system([&](System& s) { s.physics_step(kPhysicsStep); });
        in_physics_ = false;
    }
    // After 0.5 s, eight steps use 0.16 and the remaining 0.34 is dropped; after 0.17 s the
    // leftover 0.01 is under one step and is kept.
    if (steps == kMaxPhysicsStepsPerFrame && physics_accumulator_ > kPhysicsStep)
        physics_accumulator_ = 0;  // a frame that long drops the rest rather than spiral
}

template <typename Step>
void Engine::run_active(const std::vector<Component*>& list, std::vector<Component*>& running,
                        bool& stale, Step step) {
    if (stale) {
        stale = false;
        running.clear();
        for (Component* c : list)
            if (c && c->activated_ && c->started_) running.push_back(c);
    }
    // Components placed during the pass wait for the next one.
    const size_t all = list.size();
    for (size_t i = 0; i < running.size(); ++i) {
        Component* c = running[i];
        // Copied before the step, which may take the scene down and free the component.
        const unsigned long long order = c->order_;
        if (c->activated_ && c->started_) step(*c);
        if (!stale) continue;
        // A step changed what is active (or a scene went): the rest of the pass goes over the
        // whole list as it stands, after the component that just ran.
        auto next = std::upper_bound(
            list.begin(), list.end(), order,
            [](unsigned long long o, const Component* d) { return d && o < d->order_; });
        // With orders 1, 3, 4, 7 and a change made by 3, the pass goes on at 4. The size is
        // checked again each time because a sweep during a step can shorten the list.
        for (size_t j = static_cast<size_t>(next - list.begin()); j < all && j < list.size(); ++j) {
            Component* d = list[j];
            if (d && d->activated_ && d->started_) step(*d);
        }
        // `stale` stays set, so the next pass rebuilds `running`.
        return;
    }
}

void Engine::run_starts_and_frames() {
    // Start steps: components may activate others while starting; those start this frame too.
    for (size_t i = 0; i < start_queue_.size(); ++i) {
        Component* c = start_queue_[i];
        if (!c) continue;
        // The entry stays queued with `start_queued_` still set, so reactivation finds it instead
        // of adding another.
        if (!c->activated_) continue;  // deactivated before its first frame: wait for the next
        // Cleared rather than erased, to keep the indices of this loop valid while `on_start`
        // appends.
        start_queue_[i] = nullptr;
        c->start_queued_ = false;
        if (c->started_) continue;
        c->started_ = true;
        // Having started makes the component eligible for its steps, so the running lists must be
        // rebuilt; its first `on_frame` then comes in this same frame.
        activity_changed(*c);
        c->on_start();
    }
    std::erase(start_queue_, nullptr);
    run_active(frame_list_, frame_running_, frames_stale_, [](Component& c) { c.on_frame(); });
}

// Delayed destructions that are due join the ordinary queue first, so they are carried out in this
// frame.
void Engine::end_of_frame() {
    for (auto it = delayed_destroys_.begin(); it != delayed_destroys_.end();) {
        if (it->due <= scaled_time_ + 1e-9) {
            if (Object* o = it->object.get()) destroy(o);
            it = delayed_destroys_.erase(it);
        } else {
            ++it;
        }
    }
    // Destruction may queue more (a step destroying something else): loop until quiet.
    while (!destroy_queue_.empty()) {
        // The batch is moved out because destruction steps may append to `destroy_queue_` while it
        // is being walked.
        auto queue = std::move(destroy_queue_);
        destroy_queue_.clear();
        for (auto& ref : queue)
            if (Object* o = ref.get()) destroy_now(o);
    }
    sweep();

    // Background loads: done once loaded and allowed, and then they switch the scene.
    std::shared_ptr<SceneLoad> activate;
    for (auto& load : loads_) {
        if (load->done_ || !load->data_) continue;
        if (!load->ready_ && real_time_ + 1e-9 >= load->ready_at_) {
            load->ready_ = true;
        }
        // Progress goes from 0 straight to 0.9 when ready; 1 is set on activation. If several
        // loads are ready, the first in the list switches and the others wait for a later frame.
        load->progress_ = load->ready_ ? 0.9f : 0.0f;
        if (load->ready_ && load->allow_activation && !activate) activate = load;
    }
    if (activate) {
        activate->done_ = true;
        activate->progress_ = 1;
        // The list is cleaned before the switch, since the new scene's steps may start loads of
        // their own. Failed loads are dropped here too.
        std::erase_if(loads_, [&](auto& l) { return l == activate || !l->data_; });
        // A switch the new scene asks for while it starts up waits for the next frame's end.
        pending_scene_ = -2;
        switch_to(activate->data_, activate->build_index_);
        return;
    }
    if (pending_scene_ != -2) {
        int index = pending_scene_;
        // Cleared before loading, so a request made by the new scene's creation steps survives
        // until the next frame's end.
        pending_scene_ = -2;
        load_scene_now(index);
    }
}

// The scaled delta is fixed here, so a time scale changed during the frame counts from the next
// one. The frame number rises before any step runs, which is what lets waits filled last frame end
// now.
void Engine::frame(double real_dt) {
    real_delta_ = static_cast<float>(real_dt);
    delta_ = static_cast<float>(real_dt * time_scale_);
    ++frame_count_;
    real_time_ += real_dt;
    scaled_time_ += delta_;

    for_each_system([&](System& s) { s.input(); });
    run_physics();
    run_starts_and_frames();
    run_routines();
    run_scheduled();
    end_of_frame();
    for_each_system([&](System& s) { s.late_frame(); });
}

// Gives each type asked for through `find_system` its own index, shared by all engines of the
// process; each engine keeps its own table of answers.
size_t Engine::next_system_slot() {
    static std::atomic<size_t> next{0};
    return next++;
}

// The span is computed in 64 bits, since `max - min` can overflow an int. For 3 to 10 the span is
// 7 and the remainder 0 to 6 gives 3 to 9. Draws at or above the largest usable multiple of the
// span are redrawn, otherwise low results would come up slightly more often.
int Engine::random_range(int min, int max) {
    if (max <= min) return min;
    std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - min);
    // Rejection keeps it uniform and the same on every platform.
    std::uint64_t limit = UINT64_MAX - (UINT64_MAX % span);
    std::uint64_t r;
    do r = rng_();
    while (r >= limit);
    return static_cast<int>(min + static_cast<std::int64_t>(r % span));
}

float Engine::random_value() {
    // Keeps the top 24 bits and divides by 2^24. A float holds 24 bits exactly, so the largest
    // result stays below 1 instead of rounding up to it.
    return static_cast<float>((rng_() >> 40) * (1.0 / 16777216.0));
}

}  // namespace engine
