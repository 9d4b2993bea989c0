/*
 * Keeps a scene's object tree: ownership of children, world transforms, component activation, and
 * lookup by name, path or tag. Setters either correct the kept world values in place or mark them
 * stale, and the next read works stale ones out from the ancestors down. Changes of activity run
 * through propagate_activity, which calls the component hooks and tells the engine. The scene
 * remembers tag lookups, so code that changes a tag, an object's activity or the shape of the tree
 * must also drop the answers it may have made wrong.
 */
#include "Object.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <typeindex>
#include <unordered_map>

#include "Engine.h"
#include "Reflection.h"
#include "Scene.h"

namespace engine {

namespace {
std::atomic<unsigned long long> g_next_id{1};
}

Component::~Component() {
    life_->alive = false;
}

// Slots count up from 0 in the order classes are first seen. The size is read before the
// insertion, so a new class gets the next number, while a known class keeps its own because
// try_emplace leaves an existing entry alone. The lock keeps numbers the same across threads,
// whose component_cast tables are indexed by them.
int component_class_slot(const std::type_info& type) {
    static std::mutex lock;
    static auto* slots =
        new std::unordered_map<std::type_index, int>;  // never freed: exit handlers may still look
    std::lock_guard<std::mutex> hold(lock);
    return slots->try_emplace(std::type_index(type), static_cast<int>(slots->size())).first->second;
}

// typeid on the dereferenced object gives its most derived class, which is what the answers in
// component_cast depend on.
int Component::look_up_class_slot() const {
    class_slot_ = component_class_slot(typeid(*this));
    return class_slot_;
}

std::string_view Component::class_name() const {
    return class_info_ ? std::string_view(class_info_->name) : std::string_view("?");
}

bool Component::active_and_enabled() const {
    return enabled_ && object_ && object_->active_in_hierarchy();
}

// The flag is stored even when no hook can run yet; propagate_activity reads it once the object
// becomes active.
void Component::set_enabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    if (!object_ || !object_->active_in_hierarchy() || !created_) return;
    if (on && !activated_) {
        // Set before the engine and the hook are called, so a hook that disables the component
        // again finds it activated and gets a matching deactivation. It also stops
        // propagate_activity from activating a second time a component that was enabled inside its
        // own on_create.
        activated_ = true;
        if (Engine::has_current()) Engine::current().on_activated(*this);
        on_activate();
    } else if (!on && activated_) {
        activated_ = false;
        if (Engine::has_current()) Engine::current().on_deactivated(*this);
        on_deactivate();
    }
}

// Uses the current engine without asking has_current first, so an engine must be current.
void Component::schedule(std::string_view operation, float delay) {
    Engine::current().schedule(*this, operation, delay);
}

void Component::start_routine(Routine routine) {
    Engine::current().start_routine(*this, std::move(routine));
}

Object::Object(std::string name)
    : name_(std::move(name)), id_(g_next_id++), life_(std::make_shared<LifeToken>()) {}

// Runs before the members are destroyed: every component's token is already off when the first
// component's destructor starts. An object that went through mark_destroyed has had its tag
// forgotten there.
Object::~Object() {
    if (scene_ && !destroyed_) scene_->forget_tag(tag_);
    life_->alive = false;
    for (auto& c : components_) c->life_->alive = false;
}

// Destroyed children are skipped, so a living child of the same name further on is still found.
Object* Object::find_child(std::string_view name) const {
    for (auto& c : children_)
        if (c->name_ == name && !c->destroyed_) return c.get();
    return nullptr;
}

// Empty parts are ignored: "a//b" and "a/" work like "a/b" and "a". An empty path gives this
// object itself.
Object* Object::find_path(std::string_view path) const {
    const Object* at = this;
    while (!path.empty() && at) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        if (!part.empty()) at = at->find_child(part);
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return const_cast<Object*>(at);
}

std::string Object::path() const {
    std::string out = "/" + name_;
    for (Object* p = parent_; p; p = p->parent_) out = "/" + p->name_ + out;
    return out;
}

void Object::set_active(bool active) {
    if (active_self_ == active) return;
    active_self_ = active;
    if (!scene_) return;  // not in a scene yet: the scene activates it when it is added
    bool parent_active = parent_ ? parent_->active_in_hierarchy_ : true;
    propagate_activity(parent_active);
}

// Stops where nothing changes, because the activity below depends only on this object's result and
// the children's own flags. The new state is stored before any hook runs, so a hook that calls
// set_active works from the current state.
void Object::propagate_activity(bool parent_active) {
    bool now = parent_active && active_self_ && !destroyed_;
    if (now == active_in_hierarchy_) {
        return;
    }
    active_in_hierarchy_ = now;
    // A remembered lookup may name this object, or may have passed it over while it was inactive.
    if (scene_) scene_->forget_tag(tag_);
    Engine* eng = Engine::has_current() ? &Engine::current() : nullptr;
    if (now) {
        // Creation and activation per component, in order; then the children.
        for (size_t i = 0; i < components_.size(); ++i) {
            // Fetched by index on each pass, since a hook may attach a component and move the
            // vector's storage. The component itself stays where it is. One attached by a hook to
            // this active object is created and activated by attach, so the loop finds its flags
            // set and passes over it.
            Component* c = components_[i].get();
            if (!active_in_hierarchy_) return;  // a step deactivated us again
            if (!c->created_) {
                c->created_ = true;
                c->on_create();
            }
            // Tested again after on_create, which may have disabled the component, activated it or
            // deactivated the object.
            if (c->enabled_ && !c->activated_ && active_in_hierarchy_) {
                c->activated_ = true;
                if (eng) eng->on_activated(*c);
                c->on_activate();
            }
        }
        for (size_t i = 0; i < children_.size(); ++i) {
            // If a hook turned this object off, the nested call has already dealt with the
            // children, and going on would wrongly activate them.
            if (!active_in_hierarchy_) return;
            children_[i]->propagate_activity(true);
        }
    } else {
        if (eng) eng->on_object_deactivated(*this);
        for (size_t i = 0; i < components_.size(); ++i) {
            Component* c = components_[i].get();
            if (c->activated_) {
                // created_ stays set, so on_create runs once in a component's life however often
                // it is activated.
                c->activated_ = false;
                if (eng) eng->on_deactivated(*c);
                c->on_deactivate();
            }
        }
        for (size_t i = 0; i < children_.size(); ++i) children_[i]->propagate_activity(false);
    }
}

void Object::set_parent(Object* parent) {
    if (parent == parent_ || parent == this) return;
    for (Object* p = parent; p; p = p->parent_)
        if (p == this) return;  // would make a cycle
    // Read while the old parent is still in place. The local scale is not adjusted, so the world
    // scale may change with the new parent.
    Vec3 world_pos = position();
    Quat world_rot = rotation();
    std::unique_ptr<Object> self;
    if (parent_) {
        auto& list = parent_->children_;
        for (auto it = list.begin(); it != list.end(); ++it)
            if (it->get() == this) {
                // Ownership leaves the slot before the erase, which would otherwise delete this
                // object.
                self = std::move(*it);
                list.erase(it);
                break;
            }
    } else if (scene_) {
        self = scene_->take_root(this);
    }
    // An object with neither a parent nor a place among the scene's roots is not owned by the
    // tree, so there is nothing to move.
    if (!self) return;
    parent_ = parent;
    if (scene_) {
        scene_->forget_tags();
        scene_->shape_changed();
    }
    // Done after parent_ has changed and before the world values are set again, so nothing kept
    // from the old chain is used in the new one.
    mark_world_stale();
    if (parent) {
        parent->children_.push_back(std::move(self));
    } else if (scene_) {
        scene_->roots_.push_back(std::move(self));
    }
    set_position(world_pos);
    set_rotation(world_rot);
    if (scene_) propagate_activity(parent ? parent->active_in_hierarchy_ : true);
}

// A child that is already stale has a stale subtree, so the walk can stop there. Moving an object
// repeatedly without reading below it therefore costs little.
void Object::mark_world_stale() {
    world_stale_ = true;
    axes_stale_ = true;
    ++world_version_;
    for (auto& c : children_)
        if (!c->world_stale_) c->mark_world_stale();
}

void Object::moved_in_place() {
    ++world_version_;
    for (auto& c : children_)
        if (!c->world_stale_) c->mark_world_stale();
}

namespace {
// Compares bits, not values: +0 and -0 differ, and a NaN equals itself when its bits match.
bool same_bits(const Vec3& a, const Vec3& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}
bool negative_zero(float v) {
    return v == 0 && std::signbit(v);
}
bool has_negative_zero(const Vec3& v) {
    return negative_zero(v.x) || negative_zero(v.y) || negative_zero(v.z);
}
}  // namespace

bool Object::identity_here() const {
    static constexpr Quat kNoTurn{};
    return same_bits(local_position_, Vec3{}) && same_bits(local_scale_, Vec3{1, 1, 1}) &&
           std::memcmp(&local_rotation_, &kNoTurn, sizeof kNoTurn) == 0;
}

// Reads the parent's identity_, so the parent's world values must be fresh. set_position refreshes
// them first, and set_local_position asks only when this object is fresh, which implies a fresh
// parent.
bool Object::position_is_world(const Vec3& p) const {
    return !parent_ || (parent_->identity_ && !has_negative_zero(p));
}

void Object::refresh_world() const {
    // Ancestors first: a fresh object never sits below a stale one.
    if (parent_) {
        if (parent_->world_stale_) parent_->refresh_world();
        // Under a chain of identities every step of the chain gives back the point itself, but
        // for the sign of a zero: adding a zero gives the same numbers without the steps.
        world_position_ = parent_->identity_ ? local_position_ + Vec3{}
                                             : parent_->transform_point(local_position_);
        // The parent's rotation is on the left because the local one acts first.
        world_rotation_ = parent_->world_rotation_ * local_rotation_;
        const Vec3& s = parent_->world_scale_;
        world_scale_ = {local_scale_.x * s.x, local_scale_.y * s.y, local_scale_.z * s.z};
        identity_ = parent_->identity_ && identity_here();
    } else {
        world_position_ = local_position_;
        world_rotation_ = local_rotation_;
        world_scale_ = local_scale_;
        identity_ = identity_here();
    }
    world_stale_ = false;
}

void Object::refresh_axes() const {
    // Only below a root (a root places points by its own step).
    if (world_stale_) refresh_world();
    // Each axis is scaled, turned, then carried up by the parent, which refreshes its own axes on
    // the way if needed. With a local x scale of 2 and a quarter turn about Y, the x axis becomes
    // (0, 0, -2) in the parent's space; under an identity parent the direction (3, 0, 0) then maps
    // to (0, 0, -6).
    world_axes_[0] = parent_->to_world_direction(local_rotation_.rotate({local_scale_.x, 0, 0}));
    world_axes_[1] = parent_->to_world_direction(local_rotation_.rotate({0, local_scale_.y, 0}));
    world_axes_[2] = parent_->to_world_direction(local_rotation_.rotate({0, 0, local_scale_.z}));
    // Needs the world values to be fresh already: moved() marks nothing on a stale object, so axes
    // marked fresh above stale world values would outlive the next move.
    axes_stale_ = false;
}

Vec3 Object::to_world_direction(const Vec3& v) const {
    if (!parent_)
        return local_rotation_.rotate(
            {v.x * local_scale_.x, v.y * local_scale_.y, v.z * local_scale_.z});
    if (axes_stale_) refresh_axes();
    // Rotation and scale are linear, so the image of v is the sum of the axis images weighted by
    // its parts.
    return world_axes_[0] * v.x + world_axes_[1] * v.y + world_axes_[2] * v.z;
}

Vec3 Object::to_world(const Vec3& p) const {
    if (world_stale_) refresh_world();
    if (identity_) return p + Vec3{};  // what the steps below give, as in refresh_world
    if (!parent_) return own_step(p);
    return world_position_ + to_world_direction(p);
}

// The same point as taking every step of the chain in turn, up to rounding: this object's step,
// then the parent's kept world axes (a parent that is a root takes its own step, so objects one
// or two levels down get exactly the chain's numbers).
Vec3 Object::transform_point(const Vec3& p) const {
    Vec3 local = own_step(p);
    return parent_ ? parent_->to_world(local) : local;
}

// Call only with fresh world values and a point that position_is_world accepts; otherwise the
// stored world position would be wrong.
void Object::place_plainly(const Vec3& p) {
    local_position_ = p;
    world_position_ = p;
    identity_ = (!parent_ || parent_->identity_) && identity_here();
    // The rotation, the scale and the axes do not depend on the position.
    moved_in_place();
}

void Object::set_local_position(const Vec3& p) {
    if (same_bits(local_position_, p)) return;
    // A fresh object has a fresh parent: its world position may be this very point.
    if (!world_stale_ && position_is_world(p)) {
        place_plainly(p);
        return;
    }
    local_position_ = p;
    moved();
}

void Object::place_rotation(const Quat& r) {
    if (std::memcmp(&local_rotation_, &r, sizeof r) == 0) return;
    local_rotation_ = r;
    if (world_stale_) return;  // worked out when next read
    // The world rotation is the parent's times this one; the world position does not depend on
    // it, the axes do.
    world_rotation_ = parent_ ? parent_->world_rotation_ * r : r;
    // The new value can make this object an identity or stop it being one, and both refresh_world
    // and to_world choose their short way by this flag.
    identity_ = (!parent_ || parent_->identity_) && identity_here();
    axes_stale_ = true;
    moved_in_place();
}

void Object::set_local_scale(const Vec3& s) {
    if (same_bits(local_scale_, s)) return;
    local_scale_ = s;
    if (world_stale_) return;
    // This object is fresh here, so the parent is too and its scale can be read directly. The
    // object's own world position does not depend on its own scale, but its axes and its children
    // do.
    if (parent_) {
        const Vec3& ps = parent_->world_scale_;
        world_scale_ = {s.x * ps.x, s.y * ps.y, s.z * ps.z};
    } else {
        world_scale_ = s;
    }
    identity_ = (!parent_ || parent_->identity_) && identity_here();
    axes_stale_ = true;
    moved_in_place();
}

void Object::set_position(const Vec3& world) {
    if (parent_ && parent_->world_stale_) parent_->refresh_world();
    // Below a root or a chain of identities the local position is the world position (to the
    // bit, as undoing the chain's steps would give).
    if (position_is_world(world)) {
        set_local_position(world);
        return;
    }
    // Undo the parent's chain: rotation, then scale.
    Vec3 rel = parent_->rotation().inverse().rotate(world - parent_->position());
    const Vec3& s = parent_->world_scale_;  // fresh: position() above refreshed the parent
    if (s.x == 1 && s.y == 1 && s.z == 1) {
        set_local_position(rel);  // the usual chain, where dividing changes nothing
        return;
    }
    // With an unrotated parent at (10, 0, 0) and scale 2, the world point (14, 0, 0) gives rel (4,
    // 0, 0) and local (2, 0, 0). On an axis where the parent's scale is 0 the local value becomes
    // 0, which avoids a division by zero.
    set_local_position(
        Vec3{s.x != 0 ? rel.x / s.x : 0, s.y != 0 ? rel.y / s.y : 0, s.z != 0 ? rel.z / s.z : 0});
}

// World is parent times local, so the local rotation is the parent's inverse times world.
// Normalizing keeps rounding from building up over repeated calls; a root stores the value as
// given.
void Object::set_rotation(const Quat& world) {
    place_rotation(parent_ ? (parent_->rotation().inverse() * world).normalized() : world);
}

// Both tags are forgotten: the old one may be remembered as this object, and the new one as a miss
// or as an object that comes later in the tree.
void Object::set_tag(std::string tag) {
    if (scene_) scene_->forget_tag(tag_);
    tag_ = std::move(tag);
    if (scene_) scene_->forget_tag(tag_);
}

Component* Object::attach(std::unique_ptr<Component> component) {
    Component* raw = component.get();
    // Set before any hook runs, since hooks reach their object and the engine through it.
    raw->object_ = this;
    if (!raw->class_info_)
        raw->class_info_ = Registry::global().find(std::type_index(typeid(*raw)));
    components_.push_back(std::move(component));
    if (scene_) scene_->shape_changed();
    if (Engine::has_current() && scene_) Engine::current().on_component_added(*raw);
    // On an inactive object, creation waits until propagate_activity first turns the object on.
    if (active_in_hierarchy_) {
        raw->created_ = true;
        raw->on_create();
        if (raw->enabled_ && !raw->activated_ && active_in_hierarchy_) {
            raw->activated_ = true;
            if (Engine::has_current()) Engine::current().on_activated(*raw);
            raw->on_activate();
        }
    }
    return raw;
}

Component* Object::get_component(std::string_view class_name) const {
    const ClassInfo* info = Registry::global().find(class_name);
    if (!info) return nullptr;
    for (auto& c : components_)
        if (info->is_a(c.get())) return c.get();
    return nullptr;
}

// Marks the whole subtree and turns off its life tokens, but frees nothing and calls no
// deactivation hooks. Lookups by name and tag pass over the objects from here on.
void Object::mark_destroyed() {
    destroyed_ = true;
    if (scene_) {
        scene_->forget_tag(tag_);
        scene_->shape_changed();
    }
    life_->alive = false;
    for (auto& c : components_) c->life_->alive = false;
    for (auto& ch : children_) ch->mark_destroyed();
}

Scene::~Scene() = default;

// Takes ownership and returns a borrowed pointer. The object's scene_ and its activity are not
// touched here.
Object* Scene::add_root(std::unique_ptr<Object> object) {
    Object* raw = object.get();
    roots_.push_back(std::move(object));
    forget_tags();
    shape_changed();
    return raw;
}

// Hands ownership to the caller, or returns null and changes nothing when the object is not a
// root.
std::unique_ptr<Object> Scene::take_root(Object* object) {
    for (auto it = roots_.begin(); it != roots_.end(); ++it)
        if (it->get() == object) {
            auto out = std::move(*it);
            roots_.erase(it);
            forget_tags();
            shape_changed();
            return out;
        }
    return nullptr;
}

// One match is enough: find_with_tag adds an entry only after finding none for that tag.
void Scene::forget_tag(std::string_view tag) {
    for (auto it = tag_lookups_.begin(); it != tag_lookups_.end(); ++it)
        if (it->first == tag) {
            tag_lookups_.erase(it);
            return;
        }
}

// Moving a subtree can change which object comes first for any tag, so all answers go.
void Scene::forget_tags() {
    tag_lookups_.clear();
}

Object* Scene::root(std::string_view name) const {
    for (auto& r : roots_)
        if (r->name() == name && !r->is_destroyed()) return r.get();
    return nullptr;
}

// Accepts what Object::path gives: "/Root/a/b" looks up the root "Root", then "a/b" below it.
// Where names repeat, the first living match at each level is followed, without trying the others.
Object* Scene::find(std::string_view path) const {
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    if (path.empty()) return nullptr;
    size_t slash = path.find('/');
    Object* r = root(path.substr(0, slash));
    if (!r || slash == std::string_view::npos) return r;
    return r->find_path(path.substr(slash + 1));
}

namespace {
// Parents come before their children, and a false from fn passes up through every level to end the
// whole walk.
bool visit_tree(Object& o, const std::function<bool(Object&)>& fn) {
    if (!fn(o)) return false;
    for (size_t i = 0; i < o.child_count(); ++i)
        if (!visit_tree(*o.child(i), fn)) return false;
    return true;
}
}  // namespace

void Scene::visit(const std::function<bool(Object&)>& fn) const {
    for (size_t i = 0; i < roots_.size(); ++i)
        if (!visit_tree(*roots_[i], fn)) return;
}

Object* Scene::find_with_tag(std::string_view tag) const {
    for (auto& [t, o] : tag_lookups_)
        if (t == tag) return o;
    Object* found = nullptr;
    visit([&](Object& o) {
        // Returning true only moves on to the next object; false would end the search.
        if (o.is_destroyed() || !o.active_in_hierarchy()) return true;
        if (o.tag() == tag) {
            found = &o;
            return false;
        }
        return true;
    });
    // A miss is remembered too, as null, so anything that lets an object match later has to forget
    // the tag.
    tag_lookups_.emplace_back(std::string(tag), found);
    return found;
}

}  // namespace engine
