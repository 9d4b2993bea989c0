#pragma once
// Scene objects: a name, a tag, an active flag, a place in a hierarchy, a position and rotation,
// and components. Objects belong to their scene; the engine destroys them at the end of a frame.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "Component.h"
#include "Math.h"
#include "Ref.h"

namespace engine {

class Scene;

// A small number for each class of component, handed out the first time the class is seen.
int component_class_slot(const std::type_info& type);

// dynamic_cast<T*>(c), remembered per class of component: the answer (and where the T sits in
// the component) depends only on the component's class, and lookups run for many objects every
// frame. The component carries its class's slot, so the answer is one array read.
template <typename T>
T* component_cast(Component* c) {
    struct Known {
        std::ptrdiff_t offset;
        signed char is_t;  // 0: not asked yet, 1: a T, -1: not a T
    };
    // A plain array, so nothing is destroyed when the thread ends: an engine taken down after
    // that (by an exit handler) still finds its components. Classes past the last slot are
    // looked up each time.
    constexpr int slots = 256;
    thread_local Known known[slots];
    const int slot = c->class_slot();
    if (slot < slots && known[slot].is_t != 0)
        return known[slot].is_t > 0
                   ? reinterpret_cast<T*>(reinterpret_cast<char*>(c) + known[slot].offset)
                   : nullptr;
    T* t = dynamic_cast<T*>(c);
    if (slot < slots)
        known[slot] = {t ? reinterpret_cast<char*>(t) - reinterpret_cast<char*>(c) : 0,
                       static_cast<signed char>(t ? 1 : -1)};
    return t;
}

class Object {
  public:
    explicit Object(std::string name);
    ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::string& name() const { return name_; }
    void set_name(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void set_tag(std::string tag);
    // Unique within the process; handy for logs and stable ordering.
    unsigned long long id() const { return id_; }

    // Its own flag, and whether it and every ancestor are active.
    bool active_self() const { return active_self_; }
    bool active_in_hierarchy() const { return active_in_hierarchy_; }
    // Runs the activation (and first time, creation) or deactivation steps of everything whose
    // activity in the hierarchy changes, parents before children.
    void set_active(bool active);

    Object* parent() const { return parent_; }
    Scene* scene() const { return scene_; }
    size_t child_count() const { return children_.size(); }
    Object* child(size_t index) const {
        return index < children_.size() ? children_[index].get() : nullptr;
    }
    // The first direct child with this name.
    Object* find_child(std::string_view name) const;
    // A '/'-separated path of child names below this object ("a/b/c").
    Object* find_path(std::string_view path) const;
    // "/Root/child/grandchild".
    std::string path() const;
    // Moves this object under another parent (nullptr: a root of its scene), keeping its world
    // position and rotation.
    void set_parent(Object* parent);
    bool is_destroyed() const { return destroyed_; }
    bool destroy_pending() const { return destroy_pending_; }

    // Local values are relative to the parent; world values include every ancestor.
    const Vec3& local_position() const { return local_position_; }
    const Quat& local_rotation() const { return local_rotation_; }
    const Vec3& local_scale() const { return local_scale_; }
    // Setting what a value already holds (to the bit) moves nothing: the world values and the
    // world version stay as they are.
    void set_local_position(const Vec3& p);
    void set_local_rotation(const Quat& r) { place_rotation(r); }
    void set_local_scale(const Vec3& s);
    Vec3 position() const {
        if (world_stale_) refresh_world();
        return world_position_;
    }
    Quat rotation() const {
        if (world_stale_) refresh_world();
        return world_rotation_;
    }
    // The product of this object's scale and every ancestor's, kept like the world position.
    Vec3 world_scale() const {
        if (world_stale_) refresh_world();
        return world_scale_;
    }
    void set_position(const Vec3& world);
    void set_rotation(const Quat& world);
    // A point given in this object's space, in world space (scale included).
    Vec3 transform_point(const Vec3& local) const;
    // Changes whenever the world position or rotation may have changed (a move of this object
    // or of an ancestor, a new parent): a reader that kept the number from its last look knows
    // nothing moved while it is the same.
    std::uint64_t world_version() const { return world_version_; }

    template <typename T, typename... Args>
    T* add_component(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        attach(std::move(c));
        return raw;
    }
    // Adds an already made component (scene loading makes them by class name).
    Component* attach(std::unique_ptr<Component> component);

    template <typename T>
    T* get_component() const {
        for (auto& c : components_)
            if (auto* t = component_cast<T>(c.get())) return t;
        return nullptr;
    }
    template <typename T>
    T* get_component_in_children() const {
        if (auto* t = get_component<T>()) return t;
        for (auto& ch : children_)
            if (auto* t = ch->get_component_in_children<T>()) return t;
        return nullptr;
    }
    // By registered class name (a subclass registered with this base also answers).
    Component* get_component(std::string_view class_name) const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    const std::vector<std::unique_ptr<Object>>& children() const { return children_; }

  private:
    friend class Scene;
    friend struct ObjectBuilder;
    friend class Engine;
    template <typename T>
    friend class WeakRef;

    void propagate_activity(bool parent_active);
    void mark_destroyed();
    // The world position and rotation are kept until this object or an ancestor moves (or
    // changes parent). An object whose values are stale has only stale descendants.
    void moved() {
        if (!world_stale_) mark_world_stale();
    }
    void mark_world_stale();
    // This object's own values moved while its kept world values were worked out anew in
    // place: what hangs below it is stale, the version moves on.
    void moved_in_place();
    void refresh_world() const;
    // Its own values are the identity: no move, no turn, unit scale (to the bit).
    bool identity_here() const;
    // A local position whose world position is itself: below a root, or under a chain of
    // identities, where the chain's steps give back the same numbers (a zero as +0, so a
    // position with a -0 in it takes the steps).
    bool position_is_world(const Vec3& p) const;
    void place_plainly(const Vec3& p);
    // A new local rotation; the world rotation is worked out at once when the parent's is
    // fresh (it is the parent's times this one; the position does not depend on it).
    void place_rotation(const Quat& r);
    // This object's step alone: a point in its own space, in its parent's.
    Vec3 own_step(const Vec3& p) const {
        return local_rotation_.rotate(
                   {p.x * local_scale_.x, p.y * local_scale_.y, p.z * local_scale_.z}) +
               local_position_;
    }
    // A point (or a direction, without the move) in this object's space, in world space, from
    // the kept world values: a root takes its own step, anything deeper its kept world axes.
    Vec3 to_world(const Vec3& p) const;
    Vec3 to_world_direction(const Vec3& v) const;
    void refresh_axes() const;

    std::string name_;
    std::string tag_;
    unsigned long long id_;
    bool active_self_ = true;
    bool active_in_hierarchy_ = false;  // false until placed in a scene and activated
    bool destroyed_ = false;
    bool destroy_pending_ = false;
    Object* parent_ = nullptr;
    Scene* scene_ = nullptr;
    std::vector<std::unique_ptr<Object>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    Vec3 local_position_;
    Quat local_rotation_;
    Vec3 local_scale_{1, 1, 1};
    std::shared_ptr<LifeToken> life_;
    mutable bool world_stale_ = true;
    // The world axes are worked out only when a child asks for them (a leaf never needs them).
    mutable bool axes_stale_ = true;
    // Kept with the world values: this object and every ancestor have identity values, so a
    // point in its space is the same point in world space.
    mutable bool identity_ = false;
    std::uint64_t world_version_ = 0;
    mutable Vec3 world_position_;
    mutable Quat world_rotation_;
    // The product of this object's scale and every ancestor's.
    mutable Vec3 world_scale_{1, 1, 1};
    // Below a root: the world images of this object's unit axes, rotation and scale of the
    // whole chain included, so a point is placed in world space in one step.
    mutable Vec3 world_axes_[3];
};

// get_component<T>() on a component's own object, kept by a component that asks every frame.
// Components are only ever added to a living object (at the end of its list) and go with it, so
// a component found stays the answer, and a missing one is looked for again only once the
// object has more components than at the last look.
template <typename T>
class KeptComponent {
  public:
    T* of(const Component& self) {
        const Object& o = self.object();
        if (!found_ && looked_at_ != o.components().size()) {
            found_ = o.get_component<T>();
            looked_at_ = o.components().size();
        }
        return found_;
    }

  private:
    T* found_ = nullptr;
    size_t looked_at_ = ~size_t{0};
};

// Life tokens live on objects and components; a reference shares the target's token.
template <typename T>
WeakRef<T>::WeakRef(T* target) : ptr_(target) {
    if (target) life_ = target->life_;
}

}  // namespace engine
