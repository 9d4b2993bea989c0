/*
 * Ties the physics components to the PhysicsWorld of the current engine. Activating a Rigidbody or
 * Collider registers it, and deactivation or destruction takes it out; world_ is set only while it
 * is registered, so a second removal does nothing. Velocity calls go to the Bullet body itself.
 * ContactCounter needs no registration and just tallies the reports its object receives.
 */
#include "PhysicsBullet.h"
#include "platform/log/Log.h"

namespace engine {

namespace {
PhysicsWorld& world() {
    return PhysicsWorld::of(Engine::current());
}
}  // namespace

// --- Rigidbody -------------------------------------------------------------------------------

void Rigidbody::on_activate() {
    // Only warns and leaves the field as it is; the world's apply_settings does the raising to
    // 0.001 kg.
    if (!(mass > 0))
        logging::warn(object().path(), ": a Rigidbody's mass must be above 0 (it is ", mass,
                      "); it moves as 1 g");
    world().add(*this);
}

void Rigidbody::on_deactivate() {
    if (world_) world_->remove(*this);
}

Rigidbody::~Rigidbody() {
    if (world_) world_->remove(*this);
}

// Applied at once when the Bullet body exists. Writing the field directly waits until sync_in
// compares the settings at the next step.
void Rigidbody::set_kinematic(bool on) {
    is_kinematic = on;
    if (world_) world_->settings_changed(*this);
}

Vec3 Rigidbody::velocity() const {
    if (!world_ || is_kinematic) return {};
    // Looking up the body first builds any pending structure, so a Rigidbody activated moments ago
    // can already have one here.
    btRigidBody* b = BulletAccess::body(*world_, *this);
    if (!b) return {};
    const btVector3& v = b->getLinearVelocity();
    return {v.x(), v.y(), v.z()};
}

// Ignored without a world or while kinematic. If the object is also moved by hand before the next
// step, sync_in resets the velocity to zero.
void Rigidbody::set_velocity(const Vec3& v) {
    if (!world_ || is_kinematic) return;
    if (btRigidBody* b = BulletAccess::body(*world_, *this))
        b->setLinearVelocity(btVector3(v.x, v.y, v.z));
}

void Rigidbody::reflect(ClassBuilder<Rigidbody>& c) {
    c.field("mass", &Rigidbody::mass)
        .field("drag", &Rigidbody::drag)
        .field("angular_drag", &Rigidbody::angular_drag)
        .field("use_gravity", &Rigidbody::use_gravity)
        .field("is_kinematic", &Rigidbody::is_kinematic);
}

// --- Colliders -------------------------------------------------------------------------------

void Collider::on_activate() {
    // The world builds the shape later, once per registration, so a new size, radius or mesh shows
    // only after deactivating and activating again.
    world().add(*this);
}

void Collider::on_deactivate() {
    if (world_) world_->remove(*this);
}

Collider::~Collider() {
    if (world_) world_->remove(*this);
}

namespace {
template <typename T>
void collider_fields(ClassBuilder<T>& c) {
    c.field("is_trigger", &Collider::is_trigger).field("center", &Collider::center);
}
}  // namespace

void BoxCollider::reflect(ClassBuilder<BoxCollider>& c) {
    collider_fields(c);
    c.field("size", &BoxCollider::size);
}

void SphereCollider::reflect(ClassBuilder<SphereCollider>& c) {
    collider_fields(c);
    c.field("radius", &SphereCollider::radius);
}

void CapsuleCollider::reflect(ClassBuilder<CapsuleCollider>& c) {
    collider_fields(c);
    c.field("radius", &CapsuleCollider::radius).field("height", &CapsuleCollider::height);
}

void MeshCollider::reflect(ClassBuilder<MeshCollider>& c) {
    collider_fields(c);
    c.field("vertices", &MeshCollider::vertices).field("triangles", &MeshCollider::triangles);
}

// --- ContactCounter --------------------------------------------------------------------------

void ContactCounter::note(Object& other) {
    last_other = other.name();
    last_tag = other.tag();
}

void ContactCounter::on_trigger_enter(Object& other) {
    ++trigger_enters;
    note(other);
}
// An overlap found in five reports in a row counts as one enter and four stays.
void ContactCounter::on_trigger_stay(Object& other) {
    ++trigger_stays;
    note(other);
}
void ContactCounter::on_trigger_exit(Object& other) {
    ++trigger_exits;
    note(other);
}
void ContactCounter::on_collision_enter(Object& other) {
    ++collision_enters;
    note(other);
}
void ContactCounter::on_collision_exit(Object& other) {
    ++collision_exits;
    note(other);
}

void ContactCounter::reflect(ClassBuilder<ContactCounter>& c) {
    c.field("trigger_enters", &ContactCounter::trigger_enters)
        .field("trigger_stays", &ContactCounter::trigger_stays)
        .field("trigger_exits", &ContactCounter::trigger_exits)
        .field("collision_enters", &ContactCounter::collision_enters)
        .field("collision_exits", &ContactCounter::collision_exits)
        .field("last_other", &ContactCounter::last_other)
        .field("last_tag", &ContactCounter::last_tag);
}

}  // namespace engine
