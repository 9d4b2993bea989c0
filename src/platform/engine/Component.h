#pragma once
// The base of every behaviour. The engine calls the steps below; see Engine.h for when.

#include <string>
#include <string_view>

#include "Ref.h"
#include "Routine.h"

namespace engine {

class Object;
struct ClassInfo;

class Component {
  public:
    Component() : life_(std::make_shared<LifeToken>()) {}
    virtual ~Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    Object& object() const { return *object_; }
    // The class this component was registered under (null for unregistered classes).
    const ClassInfo* class_info() const { return class_info_; }
    std::string_view class_name() const;
    // A small number for this component's C++ class (the same for every component of it), for
    // lookups by class that must be quick.
    int class_slot() const { return class_slot_ >= 0 ? class_slot_ : look_up_class_slot(); }

    // A disabled component gets no steps but its creation (and keeps its routines; only its
    // object's deactivation ends them).
    bool enabled() const { return enabled_; }
    void set_enabled(bool on);
    // Enabled and its object active in the hierarchy.
    bool active_and_enabled() const;

    // Counts the writes of its reflected fields from outside its own code (a script's `set`):
    // a component that keeps what it worked out from its fields looks again when it moves on.
    unsigned fields_written() const { return fields_written_; }
    void note_field_written() { ++fields_written_; }

    // Runs an operation of this component by name after `delay` seconds of scaled time. It fires
    // even while the object is inactive; only destruction cancels it.
    void schedule(std::string_view operation, float delay);
    // Starts a deferred routine owned by this component's object. On an inactive object it is
    // dropped without running further.
    void start_routine(Routine routine);

    // --- Steps, overridden by behaviours ---
    // Once, the first time the object is active in the hierarchy.
    virtual void on_create() {}
    // Each time the component becomes active and enabled (after on_create the first time).
    virtual void on_activate() {}
    // Once, just before the first per-frame step.
    virtual void on_start() {}
    virtual void on_frame() {}
    // Every fixed physics step of 0.02 s of scaled time; none while the time scale is 0.
    virtual void on_physics_step() {}
    // Each time it stops being active and enabled.
    virtual void on_deactivate() {}
    // When the object is destroyed (only for components whose creation step ran).
    virtual void on_destroy() {}
    // The application gained or lost the input focus (a system sheet opened over it, the player
    // switched away and back); active and enabled components hear it.
    virtual void on_application_focus(bool /*focused*/) {}

    // Physics reports, after each physics step, with the other object.
    virtual void on_trigger_enter(Object& /*other*/) {}
    virtual void on_trigger_stay(Object& /*other*/) {}
    virtual void on_trigger_exit(Object& /*other*/) {}
    virtual void on_collision_enter(Object& /*other*/) {}
    virtual void on_collision_exit(Object& /*other*/) {}

  private:
    int look_up_class_slot() const;

    friend class Object;
    friend struct ObjectBuilder;
    friend class Engine;
    template <typename T>
    friend class WeakRef;

    Object* object_ = nullptr;
    const ClassInfo* class_info_ = nullptr;
    mutable int class_slot_ = -1;  // -1: not looked up yet
    std::shared_ptr<LifeToken> life_;
    bool enabled_ = true;
    bool created_ = false;
    bool started_ = false;
    bool activated_ = false;     // on_activate ran and on_deactivate has not since
    bool start_queued_ = false;  // waiting in the engine's start list
    bool destroyed_ = false;
    bool removed_ = false;          // taken out of its scene; freed with the engine's next sweep
    unsigned long long order_ = 0;  // when the engine took it on: its place in the step lists
    unsigned fields_written_ = 0;
};

}  // namespace engine
