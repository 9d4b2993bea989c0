#pragma once
// Rigid bodies, colliders and trigger volumes on Bullet.
//
// A Rigidbody moves its object (dynamic) or follows it (kinematic). Colliders on the body's
// object and on its descendants (without a Rigidbody of their own) make up the body's shape; a
// collider with no Rigidbody above it is static and follows its object when moved. A collider
// with `is_trigger` detects instead of colliding: it reports bodies and colliders that overlap it,
// as long as one of the two has a Rigidbody above it.
//
// After each fixed 0.02 s step the world reports, to the components of both objects and with the
// other object: trigger enter, stay (every step after the enter) and exit, collision enter and
// exit. The reporting object of a body's collider is the Rigidbody's object; that of a static
// collider or a trigger is the collider's own object. A body or collider that goes away (its
// object deactivated or destroyed) ends its overlaps without exit reports.

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/engine/Engine.h"

namespace engine {

class PhysicsWorld;

class Rigidbody : public Component {
  public:
    float mass = 1;  // kg
    // Linear drag: the speed shrinks by the factor 1 / (1 + drag * dt) each step.
    float drag = 0;
    float angular_drag = 0.05f;  // 0..1
    bool use_gravity = true;
    // Moved by its object only; making a body kinematic stops it where it is.
    bool is_kinematic = false;

    void set_kinematic(bool on);
    Vec3 velocity() const;
    void set_velocity(const Vec3& v);

    void on_activate() override;
    void on_deactivate() override;
    ~Rigidbody() override;

    static void reflect(ClassBuilder<Rigidbody>& c);

  private:
    friend class PhysicsWorld;
    PhysicsWorld* world_ = nullptr;
};

class Collider : public Component {
  public:
    bool is_trigger = false;
    Vec3 center;  // in the object's space

    void on_activate() override;
    void on_deactivate() override;
    ~Collider() override;

  protected:
    friend class PhysicsWorld;
    PhysicsWorld* world_ = nullptr;
};

class BoxCollider : public Collider {
  public:
    Vec3 size{1, 1, 1};
    static void reflect(ClassBuilder<BoxCollider>& c);
};

class SphereCollider : public Collider {
  public:
    float radius = 0.5f;
    static void reflect(ClassBuilder<SphereCollider>& c);
};

// Along the object's up axis; `height` includes both rounded ends.
class CapsuleCollider : public Collider {
  public:
    float radius = 0.5f;
    float height = 2;
    static void reflect(ClassBuilder<CapsuleCollider>& c);
};

// Triangles in the object's space; never moves with a body (it is always static).
class MeshCollider : public Collider {
  public:
    std::vector<Vec3> vertices;
    std::vector<std::int32_t> triangles;  // three vertex indices per triangle
    static void reflect(ClassBuilder<MeshCollider>& c);
};

// Counts the reports its object gets: handy for test scenes and QA scripts.
class ContactCounter : public Component {
  public:
    std::int32_t trigger_enters = 0;
    std::int32_t trigger_stays = 0;
    std::int32_t trigger_exits = 0;
    std::int32_t collision_enters = 0;
    std::int32_t collision_exits = 0;
    std::string last_other;  // name of the other object of the latest report
    std::string last_tag;    // and its tag

    void on_trigger_enter(Object& other) override;
    void on_trigger_stay(Object& other) override;
    void on_trigger_exit(Object& other) override;
    void on_collision_enter(Object& other) override;
    void on_collision_exit(Object& other) override;

    static void reflect(ClassBuilder<ContactCounter>& c);

  private:
    void note(Object& other);
};

// The physics of one engine. It joins the engine's systems when the first body or collider of
// that engine activates and stays with it; between scenes, once nothing is left in it, it starts
// afresh, so a scene plays the same every time it is loaded.
class PhysicsWorld : public System {
  public:
    static constexpr float kGravity = 9.81f;

    static PhysicsWorld& of(Engine& engine);
    // Nullptr while the engine has none.
    static PhysicsWorld* find(Engine& engine);

    ~PhysicsWorld() override;
    void physics_step(float dt) override;

    // True while `other` (a body's object or a collider's object) overlaps a trigger on
    // `trigger_object`.
    bool in_trigger(const Object& trigger_object, const Object& other) const;
    // The world-space centre of the first trigger on an object; false when it has none.
    bool trigger_center(const Object& trigger_object, Vec3& center) const;
    // Sweeps a ball of `radius` from `from` to `to` through the static colliders (walls,
    // buildings, the ground; never bodies or triggers): the share of the way it gets before it
    // touches one, 1 when the way is clear.
    float sweep_static(const Vec3& from, const Vec3& to, float radius);

    size_t body_count() const { return bodies_.size(); }
    size_t collider_count() const { return colliders_.size(); }

    // Used by the components.
    void add(Rigidbody& rb);
    void remove(Rigidbody& rb);
    void add(Collider& c);
    void remove(Collider& c);
    void settings_changed(Rigidbody& rb);

  private:
    friend struct BulletAccess;  // PhysicsBullet.h: the Bullet parts, for the vehicle package
    struct Body;
    struct Shape;
    struct Pair;

    explicit PhysicsWorld(Engine& engine);
    void reset();
    void sync_structure();
    void resolve(Shape& s);
    void rebuild(Body& b);
    void apply_settings(Body& b);
    void sync_in(float dt);
    void sync_out();
    void report();
    Body* body_of(const Rigidbody& rb) const;
    void detach_from_body(Shape& s);
    // Drops the overlaps of a Bullet collision object.
    void forget_pairs(const void* collision_object);

    Engine& engine_;
    // Bullet's parts, in the order they must be made and taken down.
    std::unique_ptr<struct BulletParts> bullet_;
    std::vector<std::unique_ptr<Body>> bodies_;               // in the order they were added
    std::vector<std::unique_ptr<Shape>> colliders_;           // in the order they were added
    using PairKey = std::pair<std::uint64_t, std::uint64_t>;  // the two sides' serials
    struct PairKeyHash {
        size_t operator()(const PairKey& k) const;
    };
    std::unordered_map<PairKey, std::unique_ptr<Pair>, PairKeyHash> pairs_;
    // The colliders with a collision object of their own, in the order of colliders_, with
    // the world_version() of their objects at their last placing: looked through every step.
    struct Placed {
        const Object* object;
        std::uint64_t version;
        Shape* shape;
    };
    std::vector<Placed> placed_;
    bool placed_dirty_ = true;
    // The colliders with a collision object of their own, by their object, in the order of
    // colliders_: what trigger_center looks through. Remade when placed_ is.
    mutable std::unordered_map<const Object*, std::vector<const Shape*>> by_object_;
    mutable bool by_object_dirty_ = true;
    std::uint64_t reports_ = 0;
    bool structure_dirty_ = false;
    bool in_step_ = false;
    std::uint64_t next_serial_ = 1;
};

}  // namespace engine

void register_physics_classes(engine::Registry& registry);
