#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include "PhysicsBullet.h"
#include "platform/log/Log.h"

namespace engine {

namespace {

// Collision groups. Only pairs that can ever be reported or push something meet in the
// broadphase: a moving body meets everything; a kinematic body meets moving bodies and triggers
// (never static colliders or other kinematic bodies: neither side moves, so nothing is
// reported); static colliders meet moving bodies only; triggers meet bodies. Triggers are
// sleeping collision objects and two sleeping objects are never tested, so triggers do not meet
// static colliders or each other.
constexpr int kStatic = 1 << 6;
constexpr int kBody = 1 << 7;  // a moving (non-kinematic) body
constexpr int kStaticTrigger = 1 << 8;
constexpr int kBodyTrigger = 1 << 9;
constexpr int kKinematic = 1 << 10;

constexpr int mask_of(int group) {
    switch (group) {
        case kBody:
            return kStatic | kBody | kKinematic | kStaticTrigger | kBodyTrigger;
        case kKinematic:
            return kBody | kStaticTrigger | kBodyTrigger;
        case kStatic:
            return kBody;
        default:  // triggers
            return kBody | kKinematic;
    }
}

btVector3 bt(const Vec3& v) {
    return {v.x, v.y, v.z};
}
btQuaternion bt(const Quat& q) {
    return {q.x, q.y, q.z, q.w};
}
Vec3 vec(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
Quat quat(const btQuaternion& q) {
    return {q.x(), q.y(), q.z(), q.w()};
}

// The object's kept world scale, as sizes: a mirrored axis collides at its size.
Vec3 world_scale(const Object& o) {
    Vec3 s = o.world_scale();
    return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
}

btTransform pose(const Object& o) {
    return btTransform(bt(o.rotation()), bt(o.position()));
}

// Where a ray from `from` to `to` enters a box: the fraction along it and the face's normal in
// the box's own axes. Bullet's ray test on a box is off by centimetres on large boxes such as a
// road or the ground, which makes wheels on them bounce; the box is hit exactly here instead.
enum class BoxHit { hit, miss, inside };
BoxHit ray_into_box(const btBoxShape& box, const btTransform& pose, const btVector3& from,
                    const btVector3& to, btScalar& fraction, btVector3& normal) {
    btTransform inv = pose.inverse();
    btVector3 a = inv * from, d = inv * to - a;
    btVector3 h = box.getHalfExtentsWithMargin();
    btScalar enter = 0, leave = 1;
    int axis = -1;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(d[i]) < 1e-9f) {
            if (a[i] < -h[i] || a[i] > h[i]) return BoxHit::miss;
            continue;
        }
        btScalar t0 = (-h[i] - a[i]) / d[i], t1 = (h[i] - a[i]) / d[i];
        if (t0 > t1) std::swap(t0, t1);
        if (t0 > enter) {
            enter = t0;
            axis = i;
        }
        leave = std::min(leave, t1);
        if (enter > leave) return BoxHit::miss;
    }
    if (axis < 0) return BoxHit::inside;
    normal = btVector3(0, 0, 0);
    normal[axis] = d[axis] > 0 ? -1 : 1;
    fraction = enter;
    return BoxHit::hit;
}

// The world's ray test, with boxes hit exactly (and cheaply) instead of by Bullet's convex cast;
// other shapes, and a ray starting inside a box, get Bullet's own test.
struct ExactBoxRay : btBroadphaseRayCallback {
    ExactBoxRay(const btVector3& from, const btVector3& to,
                btCollisionWorld::RayResultCallback& result)
        : from_(from), to_(to), result_(result) {
        from_pose_.setIdentity();
        from_pose_.setOrigin(from);
        to_pose_.setIdentity();
        to_pose_.setOrigin(to);
        btVector3 dir = (to - from).normalized();
        for (int i = 0; i < 3; ++i) {
            m_rayDirectionInverse[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0;
        }
        m_lambda_max = dir.dot(to - from);
    }

    bool process(const btBroadphaseProxy* proxy) override {
        if (result_.m_closestHitFraction == 0) return false;
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (!result_.needsCollision(o->getBroadphaseHandle())) return true;
        const btCollisionShape* shape = o->getCollisionShape();
        if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {  // only btBoxShape makes these
            btScalar fraction = 1;
            btVector3 normal;
            BoxHit hit = ray_into_box(static_cast<const btBoxShape&>(*shape),
                                      o->getWorldTransform(), from_, to_, fraction, normal);
            if (hit == BoxHit::miss) return true;
            if (hit == BoxHit::hit) {
                if (fraction < result_.m_closestHitFraction) {
                    btCollisionWorld::LocalRayResult r(
                        o, nullptr, o->getWorldTransform().getBasis() * normal, fraction);
                    result_.addSingleResult(r, true);
                    box = o;
                    box_fraction = fraction;
                    box_normal = normal;
                }
                return true;
            }
        }
        btCollisionWorld::rayTestSingle(from_pose_, to_pose_, o, o->getCollisionShape(),
                                        o->getWorldTransform(), result_);
        return true;
    }

    // The latest box hit exactly, where and on which face (in the box's axes).
    const btCollisionObject* box = nullptr;
    btScalar box_fraction = 1;
    btVector3 box_normal{0, 0, 0};

    btVector3 from_, to_;
    btTransform from_pose_, to_pose_;
    btCollisionWorld::RayResultCallback& result_;
};

// The broadphase ray test's check of one proxy's box in its tree: whether the ray of `ray`
// from `from`, widened by the box [lo, hi] around it, meets the box.
bool ray_meets_leaf(const btBroadphaseProxy* proxy, const btVector3& from,
                    const btBroadphaseRayCallback& ray, const btVector3& lo, const btVector3& hi) {
    const btDbvtNode* leaf = static_cast<const btDbvtProxy*>(proxy)->leaf;
    btVector3 bounds[2] = {leaf->volume.Mins() - hi, leaf->volume.Maxs() - lo};
    btScalar tmin = 1;
    return btRayAabb2(from, ray.m_rayDirectionInverse, ray.m_signs, bounds, tmin, 0,
                      ray.m_lambda_max);
}

bool box_inside(const btVector3& lo, const btVector3& hi, const btVector3& outer_lo,
                const btVector3& outer_hi) {
    for (int i = 0; i < 3; ++i)
        if (lo[i] < outer_lo[i] || hi[i] > outer_hi[i]) return false;
    return true;
}

}  // namespace

// What the queries of the step need to know of the world besides Bullet's own parts.
struct QueryState {
    // Goes up whenever a static collider comes, goes or moves.
    std::uint64_t statics_version = 0;
    // The collision objects of the bodies, in the order they were made.
    std::vector<btCollisionObject*> bodies;
    // Goes up at every step; the bodies' boxes in the tree stay put while the wheels look.
    std::uint64_t steps = 0;
};

// The static colliders near a place, for many short queries there in a row (the wheels' rays
// every step, the camera's sweep every frame): the broadphase is searched once for a region
// around a query, and again only when a query reaches out of it or a static collider comes,
// goes or moves. Each query still puts every candidate to the test the broadphase's own ray
// test makes of its box in the tree (ray_meets_leaf), so it meets the colliders the tree would
// have shown it; only their order differs, and the nearest hit does not depend on it.
class StaticsNearby {
  public:
    // `reach`: how far around a query a search goes.
    explicit StaticsNearby(btScalar reach) : reach_(reach) {}

    const std::vector<btCollisionObject*>& around(btBroadphaseInterface& broadphase,
                                                  const btVector3& lo, const btVector3& hi,
                                                  std::uint64_t statics_version) {
        if (version_ != statics_version || !box_inside(lo, hi, min_, max_)) {
            const btVector3 reach(reach_, reach_, reach_);
            min_ = lo - reach;
            max_ = hi + reach;
            version_ = statics_version;
            objects_.clear();
            Gather gather(objects_);
            broadphase.aabbTest(min_, max_, gather);
        }
        return objects_;
    }

  private:
    struct Gather : btBroadphaseAabbCallback {
        explicit Gather(std::vector<btCollisionObject*>& out) : out(out) {}
        bool process(const btBroadphaseProxy* proxy) override {
            if (proxy->m_collisionFilterGroup == kStatic)
                out.push_back(static_cast<btCollisionObject*>(proxy->m_clientObject));
            return true;
        }
        std::vector<btCollisionObject*>& out;
    };
    btScalar reach_;
    btVector3 min_{0, 0, 0}, max_{0, 0, 0};
    std::uint64_t version_ = ~0ull;
    std::vector<btCollisionObject*> objects_;
};

namespace {

// Wheels look for the ground, never for their own body or a trigger.
class GroundRaycaster : public btVehicleRaycaster {
  public:
    GroundRaycaster(btCollisionWorld& world, const QueryState& state, const btCollisionObject& self)
        : world_(world), state_(state), self_(self) {}

    void* castRay(const btVector3& from, const btVector3& to,
                  btVehicleRaycasterResult& result) override {
        struct Callback : btCollisionWorld::ClosestRayResultCallback {
            const btCollisionObject* self;
            Callback(const btVector3& a, const btVector3& b, const btCollisionObject* s)
                : ClosestRayResultCallback(a, b), self(s) {}
            bool needsCollision(btBroadphaseProxy* proxy) const override {
                auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
                if (o == self || !o->hasContactResponse()) return false;
                return ClosestRayResultCallback::needsCollision(proxy);
            }
        } cb(from, to, &self_);
        // The wheels see what a body would hit.
        cb.m_collisionFilterGroup = kBody;
        cb.m_collisionFilterMask = kStatic | kBody | kKinematic;
        // The default ray test wobbles by centimetres on large boxes (a road, the ground); what
        // is not a box gets the steadier convex cast.
        cb.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
        ExactBoxRay ray(from, to, cb);
        // What the broadphase's ray test would meet: the static colliders near the wheels and
        // the bodies.
        btVector3 lo = from, hi = from;
        lo.setMin(to);
        hi.setMax(to);
        const Shortlist& near = shortlist(lo, hi);
        const btVector3 none(0, 0, 0);
        bool more = true;
        for (btCollisionObject* o : near.statics)
            if (ray_meets_leaf(o->getBroadphaseHandle(), from, ray, none, none) &&
                !(more = ray.process(o->getBroadphaseHandle())))
                break;
        if (more)
            for (btCollisionObject* o : near.bodies)
                if (ray_meets_leaf(o->getBroadphaseHandle(), from, ray, none, none) &&
                    !ray.process(o->getBroadphaseHandle()))
                    break;
        if (!cb.hasHit()) return nullptr;
        result.m_hitPointInWorld = cb.m_hitPointWorld;
        result.m_hitNormalInWorld = cb.m_hitNormalWorld.normalized();
        result.m_distFraction = cb.m_closestHitFraction;
        // A box's hit, exactly as the wheels read it (a box hit from inside has Bullet's).
        if (cb.m_collisionObject == ray.box) {
            result.m_distFraction = ray.box_fraction;
            result.m_hitPointInWorld = from + (to - from) * ray.box_fraction;
            result.m_hitNormalInWorld =
                cb.m_collisionObject->getWorldTransform().getBasis() * ray.box_normal;
        }
        return const_cast<btCollisionObject*>(cb.m_collisionObject);
    }

  private:
    // The candidates of the wheels' rays: the static colliders and the bodies whose boxes in the
    // tree reach into a region around the wheels, in the order of the full lists (so the nearest
    // hit is the one the full lists give, ties included). A box left out is at least kSlack
    // away from every ray inside the region, far beyond any rounding of the ray's box test. The
    // statics are picked again when a ray reaches out of the region or a static collider comes,
    // goes or moves, the bodies at every step.
    struct Shortlist {
        btVector3 min{0, 0, 0}, max{0, 0, 0};
        std::uint64_t statics_version = ~0ull;
        std::uint64_t step = ~0ull;
        std::vector<btCollisionObject*> statics, bodies;
    };
    static constexpr btScalar kReach = 10;  // metres around the ray that picks: a whole bus
    static constexpr btScalar kSlack = 1;

    static bool leaf_reaches(const btCollisionObject* o, const btVector3& lo, const btVector3& hi) {
        const btDbvtNode* leaf = static_cast<const btDbvtProxy*>(o->getBroadphaseHandle())->leaf;
        return TestAabbAgainstAabb2(leaf->volume.Mins(), leaf->volume.Maxs(), lo, hi);
    }

    const Shortlist& shortlist(const btVector3& lo, const btVector3& hi) {
        Shortlist& n = near_;
        bool region_moved = !box_inside(lo, hi, n.min, n.max);
        if (region_moved || n.statics_version != state_.statics_version) {
            if (region_moved) {
                const btVector3 reach(kReach, kReach, kReach);
                n.min = lo - reach;
                n.max = hi + reach;
            }
            n.statics_version = state_.statics_version;
            const btVector3 slack(kSlack, kSlack, kSlack);
            n.statics.clear();
            for (btCollisionObject* o :
                 statics_.around(*world_.getBroadphase(), n.min, n.max, state_.statics_version))
                if (leaf_reaches(o, n.min - slack, n.max + slack)) n.statics.push_back(o);
            n.step = ~0ull;
        }
        if (n.step != state_.steps) {
            n.step = state_.steps;
            const btVector3 slack(kSlack, kSlack, kSlack);
            n.bodies.clear();
            for (btCollisionObject* o : state_.bodies)
                if (leaf_reaches(o, n.min - slack, n.max + slack)) n.bodies.push_back(o);
        }
        return n;
    }

    btCollisionWorld& world_;
    const QueryState& state_;
    const btCollisionObject& self_;
    StaticsNearby statics_{24};  // searched again every few seconds of driving
    Shortlist near_;
};

}  // namespace

// Box against box, by their 15 separating axes: true when they overlap.
bool boxes_overlap(const btTransform& ta, const btVector3& ha, const btTransform& tb,
                   const btVector3& hb) {
    const btMatrix3x3& A = ta.getBasis();
    const btMatrix3x3& B = tb.getBasis();
    btVector3 d = tb.getOrigin() - ta.getOrigin();
    btScalar r[3][3], ar[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            r[i][j] = A.getColumn(i).dot(B.getColumn(j));
            ar[i][j] = std::fabs(r[i][j]) + 1e-6f;
        }
    btScalar t[3] = {d.dot(A.getColumn(0)), d.dot(A.getColumn(1)), d.dot(A.getColumn(2))};
    for (int i = 0; i < 3; ++i)
        if (std::fabs(t[i]) > ha[i] + hb[0] * ar[i][0] + hb[1] * ar[i][1] + hb[2] * ar[i][2])
            return false;
    for (int j = 0; j < 3; ++j)
        if (std::fabs(t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j]) >
            ha[0] * ar[0][j] + ha[1] * ar[1][j] + ha[2] * ar[2][j] + hb[j])
            return false;
    for (int i = 0; i < 3; ++i) {
        int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            btScalar ra = ha[i1] * ar[i2][j] + ha[i2] * ar[i1][j];
            btScalar rb = hb[j1] * ar[i][j2] + hb[j2] * ar[i][j1];
            if (std::fabs(t[i2] * r[i1][j] - t[i1] * r[i2][j]) > ra + rb) return false;
        }
    }
    return true;
}

// The boxes of a collision object in world space; false when it has any other kind of shape.
bool world_boxes(const btCollisionObject& o, std::vector<btTransform>& poses,
                 std::vector<btVector3>& halves) {
    const btCollisionShape* shape = o.getCollisionShape();
    const btTransform& at = o.getWorldTransform();
    if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
        poses.push_back(at);
        halves.push_back(static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin());
        return true;
    }
    if (shape->getShapeType() != COMPOUND_SHAPE_PROXYTYPE) return false;
    auto* compound = static_cast<const btCompoundShape*>(shape);
    for (int i = 0; i < compound->getNumChildShapes(); ++i) {
        const btCollisionShape* child = compound->getChildShape(i);
        if (child->getShapeType() != BOX_SHAPE_PROXYTYPE) return false;
        poses.emplace_back(at * compound->getChildTransform(i));
        halves.push_back(static_cast<const btBoxShape*>(child)->getHalfExtentsWithMargin());
    }
    return true;
}

// A trigger only needs to know whether it overlaps, not where and how deep: a trigger against
// boxes is tested here, box against box, without Bullet's contact manifolds (in crowded traffic
// the stop zones' overlaps with the cars ahead were most of the step). Other shapes go the
// usual way.
class TriggerDispatcher : public btCollisionDispatcher {
  public:
    explicit TriggerDispatcher(btCollisionConfiguration* config) : btCollisionDispatcher(config) {
        setNearCallback(&TriggerDispatcher::near);
    }

    // The trigger overlaps found by the box test this step, in the pair cache's order.
    std::vector<std::pair<const btCollisionObject*, const btCollisionObject*>> overlaps;

  private:
    static void near(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                     const btDispatcherInfo& info) {
        auto& self = static_cast<TriggerDispatcher&>(dispatcher);
        auto* a = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
        auto* b = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
        if (a->hasContactResponse() && b->hasContactResponse())
            return defaultNearCallback(pair, dispatcher, info);
        if (!dispatcher.needsCollision(a, b)) return;
        // The tree keeps moving proxies in roomier boxes than they fill: first their own.
        const btBroadphaseProxy* pa = a->getBroadphaseHandle();
        const btBroadphaseProxy* pb = b->getBroadphaseHandle();
        if (!TestAabbAgainstAabb2(pa->m_aabbMin, pa->m_aabbMax, pb->m_aabbMin, pb->m_aabbMax) &&
            !pair.m_algorithm)
            return;
        for (int k = 0; k < 2; ++k) {
            self.poses_[k].clear();
            self.halves_[k].clear();
        }
        if (!world_boxes(*a, self.poses_[0], self.halves_[0]) ||
            !world_boxes(*b, self.poses_[1], self.halves_[1]))
            return defaultNearCallback(pair, dispatcher, info);
        if (pair.m_algorithm) {  // from a time its shapes were not all boxes
            pair.m_algorithm->~btCollisionAlgorithm();
            dispatcher.freeCollisionAlgorithm(pair.m_algorithm);
            pair.m_algorithm = nullptr;
        }
        for (size_t i = 0; i < self.poses_[0].size(); ++i)
            for (size_t j = 0; j < self.poses_[1].size(); ++j)
                if (boxes_overlap(self.poses_[0][i], self.halves_[0][i], self.poses_[1][j],
                                  self.halves_[1][j])) {
                    self.overlaps.emplace_back(a, b);
                    return;
                }
    }

    std::vector<btTransform> poses_[2];
    std::vector<btVector3> halves_[2];
};

// Bullet's default pools hold 4,096 contact manifolds and as many pair algorithms, every page of
// them written when the world is made (4 MB); a level has a few dozen touching pairs at a time,
// and past its pool Bullet takes what more it needs from the heap.
btDefaultCollisionConstructionInfo small_pools() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 256;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
    return info;
}

namespace {

bool same_bits(const btVector3& a, const btVector3& b) {
    return std::memcmp(a.m_floats, b.m_floats, 3 * sizeof(btScalar)) == 0;
}
bool same_bits(const btMatrix3x3& a, const btMatrix3x3& b) {
    for (int i = 0; i < 3; ++i)
        if (!same_bits(a[i], b[i])) return false;
    return true;
}
template <typename T>
bool same_bits(const T& a,
               const T& b) requires(std::is_same_v<T, Vec3> || std::is_same_v<T, Quat>) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}
bool same_bits(const btTransform& a, const btTransform& b) {
    return same_bits(a.getOrigin(), b.getOrigin()) && same_bits(a.getBasis(), b.getBasis());
}

}  // namespace

bool zero_bits(const btVector3& v) {
    std::uint32_t bits[3];
    std::memcpy(bits, v.m_floats, sizeof bits);
    return (bits[0] | bits[1] | bits[2]) == 0;
}

// Bullet's world, with two kinds of bodies stepped as Bullet steps them, for less.
//
// Kinematic bodies: their velocities are looked for among the moving bodies instead of among
// all collision objects; a body that stood still since the last step gets the velocities
// Bullet worked out for it then (the same two poses give the same velocities), and one that
// moved without turning (the same two rotations, to the bit) keeps the turn Bullet worked out
// then and gets its new speed as Bullet works it out, from the two positions alone.
//
// Still bodies: a moving body at rest to the bit, with no force or torque on it (a pedestrian
// placed along its path by hand, without gravity), is carried through the step by Bullet's own
// integration to the pose that integration gives it (its rotation goes through a quaternion and
// back), and nothing else happens to it unless something solid is paired with it in the
// broadphase. Its pose is worked out once, where Bullet works it out before the collision
// checks (again only when its rotation changed), and it keeps out of the prediction, the
// islands, the solver and the integration while they run; its box in the broadphase is the one
// Bullet gives a moving body. One paired with something solid goes the whole way.
//
// Boxes in the broadphase: a kinematic body's box is worked out again only when its pose or
// its shape changed since it was last worked out; otherwise the broadphase is given the box it
// was given then, as Bullet would have worked it out again, so the tree goes through the same
// steps. Only the collision objects that can be active are looked through: the bodies, in the
// world's order (static colliders and triggers sleep, and Bullet never wakes a static object).
//
// No body has a motion state, so there are none to bring up to date after a step.
class StepWorld : public btDiscreteDynamicsWorld {
  public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

    void addCollisionObject(btCollisionObject* o, int group, int mask) override {
        btDiscreteDynamicsWorld::addCollisionObject(o, group, mask);
        boxed_dirty_ = true;
    }
    void removeCollisionObject(btCollisionObject* o) override {
        btDiscreteDynamicsWorld::removeCollisionObject(o);
        boxed_dirty_ = true;
    }
    void addRigidBody(btRigidBody* body) override {
        btDiscreteDynamicsWorld::addRigidBody(body);
        boxed_dirty_ = true;
    }
    void addRigidBody(btRigidBody* body, int group, int mask) override {
        btDiscreteDynamicsWorld::addRigidBody(body, group, mask);
        boxed_dirty_ = true;
    }
    void removeRigidBody(btRigidBody* body) override {
        btDiscreteDynamicsWorld::removeRigidBody(body);
        boxed_dirty_ = true;
    }

    void updateAabbs() override {
        if (m_forceUpdateAllAabbs) return btDiscreteDynamicsWorld::updateAabbs();
        if (boxed_dirty_) {
            boxed_dirty_ = false;
            boxed_.clear();
            for (int i = 0; i < m_collisionObjects.size(); ++i) {
                btCollisionObject* o = m_collisionObjects[i];
                if (o->getInternalType() == btCollisionObject::CO_RIGID_BODY || o->isActive())
                    boxed_.push_back(o);
            }
        }
        for (btCollisionObject* o : boxed_) {
            if (!o->isActive()) continue;
            // A kinematic body that was not moved gets the box it had.
            if (o->isKinematicObject() &&
                o->getInternalType() == btCollisionObject::CO_RIGID_BODY) {
                Memo& m = memo(*o);
                const btCollisionShape* shape = o->getCollisionShape();
                int revision = shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE
                                   ? static_cast<const btCompoundShape*>(shape)->getUpdateRevision()
                                   : 0;
                btBroadphaseProxy* proxy = o->getBroadphaseHandle();
                if (m.box_proxy == proxy && m.box_shape == shape && m.box_revision == revision &&
                    same_bits(m.box_at, o->getWorldTransform())) {
                    getBroadphase()->setAabb(proxy, m.box_min, m.box_max, m_dispatcher1);
                    continue;
                }
                updateSingleAabb(o);
                // A box too large to be given is not kept (Bullet leaves the object out then).
                m.box_proxy = o->isActive() ? proxy : nullptr;
                m.box_shape = shape;
                m.box_revision = revision;
                m.box_at = o->getWorldTransform();
                m.box_min = proxy->m_aabbMin;
                m.box_max = proxy->m_aabbMax;
                continue;
            }
            updateSingleAabb(o);
        }
    }

    void synchronizeMotionStates() override {}

  protected:
    void saveKinematicState(btScalar dt) override {
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody* body = m_nonStaticRigidBodies[i];
            if (body->getActivationState() == ISLAND_SLEEPING || !body->isKinematicObject())
                continue;
            Memo& m = memo(*body);
            const btTransform& from = body->getInterpolationWorldTransform();
            const btTransform& to = body->getWorldTransform();
            if (m.dt == dt && same_bits(m.from.getBasis(), from.getBasis()) &&
                same_bits(m.to.getBasis(), to.getBasis())) {
                if (!same_bits(m.from.getOrigin(), from.getOrigin()) ||
                    !same_bits(m.to.getOrigin(), to.getOrigin())) {
                    m.from.setOrigin(from.getOrigin());
                    m.to.setOrigin(to.getOrigin());
                    m.linear = (to.getOrigin() - from.getOrigin()) / dt;
                }
                body->setLinearVelocity(m.linear);
                body->setAngularVelocity(m.angular);
                body->setInterpolationLinearVelocity(m.linear);
                body->setInterpolationAngularVelocity(m.angular);
                body->setInterpolationWorldTransform(to);
                continue;
            }
            m.from = from;
            m.to = to;
            m.dt = dt;
            body->saveKinematicState(dt);
            m.linear = body->getLinearVelocity();
            m.angular = body->getAngularVelocity();
        }
    }

    // The first part of a step: the still bodies get the pose Bullet's prediction gives them.
    void predictUnconstraintMotion(btScalar dt) override {
        ++step_;
        still_.clear();
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody* body = m_nonStaticRigidBodies[i];
            if (!is_still(*body)) continue;
            Memo& m = memo(*body);
            const btTransform& at = body->getWorldTransform();
            btTransform& next = body->getInterpolationWorldTransform();
            if (m.still_dt == dt && same_bits(m.still_in, at.getBasis())) {
                next.setBasis(m.still_out);
                next.setOrigin(at.getOrigin() + body->getLinearVelocity() * dt);
            } else {
                body->predictIntegratedTransform(dt, next);
                m.still_dt = dt;
                m.still_in = at.getBasis();
                m.still_out = next.getBasis();
            }
            still_.push_back(body);
            hold(*body, true);
        }
        btDiscreteDynamicsWorld::predictUnconstraintMotion(dt);
    }

    void createPredictiveContacts(btScalar dt) override {
        btDiscreteDynamicsWorld::createPredictiveContacts(dt);
        // Back among the moving bodies for the collision checks: their boxes are a moving
        // body's.
        for (btRigidBody* body : still_) hold(*body, false);
    }

    // After the collision checks: the still bodies paired with nothing solid keep out of the
    // islands, the solver and the integration.
    void calculateSimulationIslands() override {
        btOverlappingPairCache& pairs = *getPairCache();
        const btBroadphasePair* pair = pairs.getOverlappingPairArrayPtr();
        for (int i = 0; i < pairs.getNumOverlappingPairs(); ++i) {
            auto* a = static_cast<btCollisionObject*>(pair[i].m_pProxy0->m_clientObject);
            auto* b = static_cast<btCollisionObject*>(pair[i].m_pProxy1->m_clientObject);
            if (b->hasContactResponse()) mark_paired(*a);
            if (a->hasContactResponse()) mark_paired(*b);
        }
        held_.clear();
        for (btRigidBody* body : still_)
            if (memo(*body).paired != step_) {
                held_.push_back(body);
                hold(*body, true);
            }
        btDiscreteDynamicsWorld::calculateSimulationIslands();
    }

    void integrateTransforms(btScalar dt) override {
        btDiscreteDynamicsWorld::integrateTransforms(dt);
        // Where Bullet's integration takes a body at rest: the pose its prediction gave.
        // What Bullet's move to a pose does, with the inertia in world axes worked out again only
        // when the rotation, the inertia or what was worked out last changed.
        for (btRigidBody* body : held_) {
            hold(*body, false);
            btTransform next = body->getInterpolationWorldTransform();
            Memo& m = memo(*body);
            if (same_bits(m.inertia_basis, next.getBasis()) &&
                same_bits(m.inertia_local, body->getInvInertiaDiagLocal()) &&
                same_bits(m.inertia_world, body->getInvInertiaTensorWorld())) {
                body->setInterpolationWorldTransform(next);
                body->setInterpolationLinearVelocity(body->getLinearVelocity());
                body->setInterpolationAngularVelocity(body->getAngularVelocity());
                body->setWorldTransform(next);
                continue;
            }
            body->proceedToTransform(next);
            m.inertia_basis = next.getBasis();
            m.inertia_local = body->getInvInertiaDiagLocal();
            m.inertia_world = body->getInvInertiaTensorWorld();
        }
        held_.clear();
    }

  private:
    struct Memo {
        // A kinematic body's last two poses and the velocities they give.
        btTransform from, to;
        btScalar dt = 0;
        btVector3 linear, angular;
        // A still body's rotation and the one Bullet's integration turns it into.
        btMatrix3x3 still_in, still_out;
        btScalar still_dt = 0;
        std::uint64_t paired = 0;  // the last step it was paired with something solid
        // A held body's rotation and inertia when its inertia in world axes was last worked
        // out, and what came of it.
        btMatrix3x3 inertia_basis{0, 0, 0, 0, 0, 0, 0, 0, 0};
        btVector3 inertia_local{0, 0, 0};
        btMatrix3x3 inertia_world{0, 0, 0, 0, 0, 0, 0, 0, 0};
        // The box last worked out for it, and what it was worked out from.
        const btBroadphaseProxy* box_proxy = nullptr;
        const btCollisionShape* box_shape = nullptr;
        int box_revision = 0;
        btTransform box_at;
        btVector3 box_min, box_max;
    };

    // Each body's memo is found by the index it carries, given at its first look.
    Memo& memo(btCollisionObject& body) {
        auto index = static_cast<size_t>(static_cast<unsigned>(body.getUserIndex()));
        return index < memos_.size() ? memos_[index] : new_memo(body);
    }
    [[gnu::noinline]] Memo& new_memo(btCollisionObject& body) {
        body.setUserIndex(static_cast<int>(memos_.size()));
        return memos_.emplace_back();
    }

    void mark_paired(btCollisionObject& o) {
        if (o.getInternalType() != btCollisionObject::CO_RIGID_BODY) return;
        int index = o.getUserIndex();
        if (index >= 0 && static_cast<size_t>(index) < memos_.size())
            memos_[static_cast<size_t>(index)].paired = step_;
    }

    static bool is_still(const btRigidBody& body) {
        return !body.isStaticOrKinematicObject() && body.isActive() &&
               zero_bits(body.getLinearVelocity()) && zero_bits(body.getAngularVelocity()) &&
               zero_bits(body.getTotalForce()) && zero_bits(body.getTotalTorque()) &&
               body.getCcdSquareMotionThreshold() == 0 && body.getNumConstraintRefs() == 0;
    }

    // Held as a kinematic body while a part of the step runs that has nothing to do for it.
    static void hold(btRigidBody& body, bool on) {
        int flags = body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
        body.setCollisionFlags(on ? flags | btCollisionObject::CF_KINEMATIC_OBJECT : flags);
    }

    std::vector<Memo> memos_;
    std::vector<btCollisionObject*> boxed_;  // the objects whose boxes are looked at each step
    bool boxed_dirty_ = true;
    std::uint64_t step_ = 0;
    std::vector<btRigidBody*> still_;  // this step's still bodies
    std::vector<btRigidBody*> held_;   // those of them out of the solver and the integration
};

// What a Bullet collision object stands for in reports.
struct Participant {
    std::uint64_t serial = 0;
    ObjRef object;                     // the reporting object
    const Rigidbody* owner = nullptr;  // the body it belongs to, if any
    bool trigger = false;
    // A body's: the body it rides on (the nearest above it in the tree), if any.
    const Participant* carrier = nullptr;
};

// The broadphase's own group and mask test, and two kinds of pairs are never made: a body and a
// trigger it carries (they are never reported: a stop zone and its own car were tested box
// against box every step), and a kinematic body and the body it rides on (a marker on a bus's
// roof: it goes wherever that body goes, so the two never push each other).
struct RiderFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
        if (!(a->m_collisionFilterGroup & b->m_collisionFilterMask) ||
            !(b->m_collisionFilterGroup & a->m_collisionFilterMask))
            return false;
        constexpr int kCarried = kKinematic | kBodyTrigger;
        if (!(a->m_collisionFilterGroup & kCarried) && !(b->m_collisionFilterGroup & kCarried))
            return true;
        auto* pa = static_cast<const Participant*>(
            static_cast<const btCollisionObject*>(a->m_clientObject)->getUserPointer());
        auto* pb = static_cast<const Participant*>(
            static_cast<const btCollisionObject*>(b->m_clientObject)->getUserPointer());
        if (!pa || !pb) return true;
        if (pa->owner && pa->owner == pb->owner) return false;
        bool a_rides = a->m_collisionFilterGroup == kKinematic && pa->carrier == pb;
        bool b_rides = b->m_collisionFilterGroup == kKinematic && pb->carrier == pa;
        return !a_rides && !b_rides;
    }
};

struct BulletParts {
    btDefaultCollisionConfiguration config{small_pools()};
    TriggerDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    StepWorld world{&dispatcher, &broadphase, &solver, &config};
    QueryState queries;
    StaticsNearby camera_statics{24};  // for sweep_static: the camera stays near the bus
    // The box sweep_static's ball covers about its centre, for the radius last swept: the ball
    // never turns, so the box depends on the radius alone.
    struct SweptBall {
        float radius = 0;
        bool known = false;
        btVector3 lo, hi;
    } swept_ball;
    RiderFilter riders;
};

struct PhysicsWorld::Shape {
    Collider* collider = nullptr;
    Participant who;
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btTriangleMesh> mesh;
    std::unique_ptr<btCollisionObject> object;  // static colliders and triggers
    Body* body = nullptr;                       // the body it is part of or rides on
    bool resolved = false;
    bool bad = false;  // its data cannot make a shape (logged once)
    int group = 0;     // collision group of its own collision object
    Vec3 placed_position;
    Quat placed_rotation;
    // The turn of its collision object and its centre's offset from its object, and the
    // rotation, scale and centre they came from: kept while its object moves without turning.
    bool turn_kept = false;
    Quat turn_rotation;
    Vec3 turn_scale, turn_center;
    btMatrix3x3 turn_basis;
    Vec3 turn_offset;
    std::uint64_t placed_version = ~0ull;  // the object's world_version() at that pose
};

struct PhysicsWorld::Body {
    Rigidbody* rb = nullptr;
    Participant who;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btRigidBody> body;
    std::vector<Shape*> parts;
    bool dirty = true;
    bool kinematic = false;
    float mass = -1;
    // The gravity and damping last given to Bullet, and the drag they came from.
    bool gravity_on = false;
    float angular_damping = -1;
    Vec3 written_position;
    Quat written_rotation;
    std::uint64_t written_version = ~0ull;  // the object's world_version() at that pose
    // A kinematic body's rotation when its turn was last written, while nothing else turned it.
    bool turn_kept = false;
    Quat turn_rotation;
    // The rotation last copied out to the object, and the basis it came from.
    bool out_kept = false;
    btMatrix3x3 out_basis;
    Quat out_rotation;
    std::unique_ptr<GroundRaycaster> raycaster;
    std::unique_ptr<btRaycastVehicle> vehicle;
};

struct PhysicsWorld::Pair {
    ObjRef object[2];
    bool trigger_side[2] = {false, false};
    bool trigger = false;
    std::uint64_t seen = 0;  // the last report that found it
};

size_t PhysicsWorld::PairKeyHash::operator()(const PairKey& k) const {
    return std::hash<std::uint64_t>{}(k.first * 0x9E3779B97F4A7C15ull ^ k.second);
}

// --- World lifetime --------------------------------------------------------------------------

// The engine owns its world: it rides on the loop from its making and goes with the engine,
// after the scene's bodies have left it.
PhysicsWorld& PhysicsWorld::of(Engine& engine) {
    if (PhysicsWorld* w = engine.find_system<PhysicsWorld>()) return *w;
    return engine.own_system(std::unique_ptr<PhysicsWorld>(new PhysicsWorld(engine)));
}

PhysicsWorld* PhysicsWorld::find(Engine& engine) {
    return engine.find_system<PhysicsWorld>();
}

PhysicsWorld::PhysicsWorld(Engine& engine) : engine_(engine) {
    reset();
}

PhysicsWorld::~PhysicsWorld() {
    // Bullet's world must let go of everything before it is taken down.
    for (auto& b : bodies_) {
        b->rb->world_ = nullptr;
        if (b->vehicle) bullet_->world.removeAction(b->vehicle.get());
        if (b->body) bullet_->world.removeRigidBody(b->body.get());
    }
    for (auto& s : colliders_) {
        s->collider->world_ = nullptr;
        if (s->object) bullet_->world.removeCollisionObject(s->object.get());
    }
    bodies_.clear();
    colliders_.clear();
}

void PhysicsWorld::reset() {
    pairs_.clear();
    bullet_ = std::make_unique<BulletParts>();
    bullet_->world.setGravity(btVector3(0, -kGravity, 0));
    bullet_->world.getPairCache()->setOverlapFilterCallback(&bullet_->riders);
    // Static things are brought up to date when they move, not every step.
    bullet_->world.setForceUpdateAllAabbs(false);
    // A moved proxy is tested against the others when it leaves its box in the tree, and that
    // box reaches the proxy's whole size further the way it moves: a car moving a few
    // decimetres a step is re-inserted every several steps instead of every step, and only
    // those are tested (colliding the whole tree with itself every step cost more once most
    // proxies sit still in their boxes). Half the size re-inserted a walking pedestrian every
    // few steps, and cost more even in bumper-to-bumper traffic.
    bullet_->broadphase.m_deferedcollide = false;
    bullet_->broadphase.m_prediction = 2.0f;
    next_serial_ = 1;
}

// An engine made at the address of one that is gone has never heard of this world: joining
// again whenever the world fills up from empty keeps it stepping in whichever engine is there.

void PhysicsWorld::add(Rigidbody& rb) {
    if (rb.world_) return;
    if (bodies_.empty() && colliders_.empty() && !in_step_) {
        reset();
    }
    auto b = std::make_unique<Body>();
    b->rb = &rb;
    b->who.serial = next_serial_++;
    b->who.object = ObjRef(&rb.object());
    b->who.owner = &rb;
    rb.world_ = this;
    bodies_.push_back(std::move(b));
    // Colliders below may now belong to this body.
    for (auto& s : colliders_) s->resolved = false;
    structure_dirty_ = true;
}

void PhysicsWorld::add(Collider& c) {
    if (c.world_) return;
    if (bodies_.empty() && colliders_.empty() && !in_step_) {
        reset();
    }
    placed_dirty_ = true;
    by_object_dirty_ = true;
    auto s = std::make_unique<Shape>();
    s->collider = &c;
    s->who.serial = next_serial_++;
    s->who.trigger = c.is_trigger;
    c.world_ = this;
    colliders_.push_back(std::move(s));
    structure_dirty_ = true;
}

void PhysicsWorld::forget_pairs(const void* collision_object) {
    auto* o = static_cast<const btCollisionObject*>(collision_object);
    if (!o) return;
    auto* p = static_cast<Participant*>(o->getUserPointer());
    if (!p) return;
    for (auto it = pairs_.begin(); it != pairs_.end();)
        it = (it->first.first == p->serial || it->first.second == p->serial) ? pairs_.erase(it)
                                                                             : std::next(it);
}

void PhysicsWorld::detach_from_body(Shape& s) {
    if (!s.body) return;
    Body& b = *s.body;
    auto it = std::find(b.parts.begin(), b.parts.end(), &s);
    if (it != b.parts.end()) {
        b.parts.erase(it);
        if (b.compound && s.shape) b.compound->removeChildShape(s.shape.get());
        b.dirty = true;
        structure_dirty_ = true;
    }
    s.body = nullptr;
}

void PhysicsWorld::remove(Collider& c) {
    auto it = std::find_if(colliders_.begin(), colliders_.end(),
                           [&](auto& s) { return s->collider == &c; });
    c.world_ = nullptr;
    if (it == colliders_.end()) return;
    placed_dirty_ = true;
    by_object_dirty_ = true;
    Shape& s = **it;
    detach_from_body(s);
    if (s.object) {
        forget_pairs(s.object.get());
        bullet_->world.removeCollisionObject(s.object.get());
        ++bullet_->queries.statics_version;
    }
    colliders_.erase(it);
}

void PhysicsWorld::remove(Rigidbody& rb) {
    auto it = std::find_if(bodies_.begin(), bodies_.end(), [&](auto& b) { return b->rb == &rb; });
    rb.world_ = nullptr;
    if (it == bodies_.end()) return;
    Body& b = **it;
    if (b.vehicle) bullet_->world.removeAction(b.vehicle.get());
    if (b.body) {
        forget_pairs(b.body.get());
        bullet_->world.removeRigidBody(b.body.get());
        auto& listed = bullet_->queries.bodies;
        listed.erase(std::find(listed.begin(), listed.end(), b.body.get()));
    }
    for (Shape* s : b.parts) {
        if (b.compound && s->shape) b.compound->removeChildShape(s->shape.get());
        s->body = nullptr;
        s->resolved = false;
    }
    for (auto& s : colliders_)
        if (s->body == &b) {
            s->body = nullptr;
            s->resolved = false;
        }
    for (auto& other : bodies_)
        if (other->who.carrier == &b.who) other->who.carrier = nullptr;
    bodies_.erase(it);
    for (auto& s : colliders_) s->resolved = false;
    structure_dirty_ = true;
}

// --- Structure: which collider belongs to which body -----------------------------------------

namespace {

std::unique_ptr<btCollisionShape> make_shape(Collider& c, const Vec3& scale,
                                             std::unique_ptr<btTriangleMesh>& mesh,
                                             std::string& error) {
    if (auto* b = dynamic_cast<BoxCollider*>(&c)) {
        Vec3 h{b->size.x * scale.x * 0.5f, b->size.y * scale.y * 0.5f, b->size.z * scale.z * 0.5f};
        if (h.x <= 0 || h.y <= 0 || h.z <= 0) {
            error = "a box collider needs a positive size";
            return nullptr;
        }
        return std::make_unique<btBoxShape>(bt(h));
    }
    float s = std::max({scale.x, scale.y, scale.z});
    if (auto* sp = dynamic_cast<SphereCollider*>(&c)) {
        if (sp->radius <= 0) {
            error = "a sphere collider needs a positive radius";
            return nullptr;
        }
        return std::make_unique<btSphereShape>(sp->radius * s);
    }
    if (auto* cp = dynamic_cast<CapsuleCollider*>(&c)) {
        float r = cp->radius * std::max(scale.x, scale.z);
        float h = cp->height * scale.y;
        if (r <= 0) {
            error = "a capsule collider needs a positive radius";
            return nullptr;
        }
        return std::make_unique<btCapsuleShape>(r, std::max(0.0f, h - 2 * r));
    }
    if (auto* m = dynamic_cast<MeshCollider*>(&c)) {
        if (m->triangles.empty() || m->triangles.size() % 3 != 0) {
            error = "a mesh collider needs three vertex indices per triangle";
            return nullptr;
        }
        for (auto i : m->triangles)
            if (i < 0 || static_cast<size_t>(i) >= m->vertices.size()) {
                error = "a mesh collider names vertex " + std::to_string(i) + " of " +
                        std::to_string(m->vertices.size());
                return nullptr;
            }
        mesh = std::make_unique<btTriangleMesh>();
        auto at = [&](std::int32_t i) {
            const Vec3& v = m->vertices[static_cast<size_t>(i)];
            return btVector3(v.x * scale.x, v.y * scale.y, v.z * scale.z);
        };
        for (size_t i = 0; i < m->triangles.size(); i += 3)
            mesh->addTriangle(at(m->triangles[i]), at(m->triangles[i + 1]),
                              at(m->triangles[i + 2]));
        return std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true);
    }
    error = "unknown collider kind";
    return nullptr;
}

// The collider's own pose: its object's, moved by its centre.
btTransform collider_pose(const Collider& c) {
    const Object& o = c.object();
    Vec3 s = world_scale(o);
    Vec3 centre{c.center.x * s.x, c.center.y * s.y, c.center.z * s.z};
    return btTransform(bt(o.rotation()), bt(o.position() + o.rotation().rotate(centre)));
}

}  // namespace

PhysicsWorld::Body* PhysicsWorld::body_of(const Rigidbody& rb) const {
    for (auto& b : bodies_)
        if (b->rb == &rb) return b.get();
    return nullptr;
}

void PhysicsWorld::resolve(Shape& s) {
    s.resolved = true;
    placed_dirty_ = true;
    by_object_dirty_ = true;
    Collider& c = *s.collider;
    if (!s.shape && !s.bad) {
        std::string error;
        s.shape = make_shape(c, world_scale(c.object()), s.mesh, error);
        if (!s.shape) {
            s.bad = true;
            logging::error(c.object().path(), ": ", c.class_name(), ": ", error,
                           "; it does not collide");
        }
    }
    if (!s.shape) return;
    Body* owner = nullptr;
    for (const Object* o = &c.object(); o && !owner; o = o->parent())
        if (auto* rb = o->get_component<Rigidbody>())
            owner = rb->world_ == this ? body_of(*rb) : nullptr;
    if (owner && dynamic_cast<MeshCollider*>(&c)) {
        logging::warn(c.object().path(),
                      ": a mesh collider is always static; it does not move with ",
                      owner->rb->object().path());
        owner = nullptr;
    }

    bool solid_part = owner && !c.is_trigger;
    if (s.body && (s.body != owner || !solid_part)) detach_from_body(s);
    s.who.owner = owner ? owner->rb : nullptr;
    s.who.object = ObjRef(&c.object());
    if (solid_part) {
        if (s.object) {
            forget_pairs(s.object.get());
            bullet_->world.removeCollisionObject(s.object.get());
            s.object.reset();
            ++bullet_->queries.statics_version;
        }
        if (s.body != owner) {
            s.body = owner;
            owner->parts.push_back(&s);
            owner->dirty = true;
        }
        return;
    }
    // A static collider or a trigger: a collision object of its own, kept (with its overlaps)
    // while it rides on the same body as before.
    int group = c.is_trigger ? (owner ? kBodyTrigger : kStaticTrigger) : kStatic;
    if (s.object && s.body == owner && s.group == group) return;
    s.body = owner;
    s.group = group;
    if (s.object) {
        forget_pairs(s.object.get());
        bullet_->world.removeCollisionObject(s.object.get());
    }
    s.object = std::make_unique<btCollisionObject>();
    s.object->setCollisionShape(s.shape.get());
    s.object->setUserPointer(&s.who);
    if (c.is_trigger)
        s.object->setCollisionFlags(s.object->getCollisionFlags() |
                                    btCollisionObject::CF_NO_CONTACT_RESPONSE);
    s.object->setWorldTransform(collider_pose(c));
    s.placed_position = c.object().position();
    s.placed_rotation = c.object().rotation();
    s.placed_version = c.object().world_version();
    bullet_->world.addCollisionObject(s.object.get(), group, mask_of(group));
    ++bullet_->queries.statics_version;
    // Not kept up to date by Bullet: sync_in moves it when its object moves.
    s.object->setActivationState(ISLAND_SLEEPING);
}

void PhysicsWorld::rebuild(Body& b) {
    b.dirty = false;
    Object& o = b.rb->object();
    btTransform body_pose = pose(o);
    if (!b.compound) b.compound = std::make_unique<btCompoundShape>(true, 4);
    while (b.compound->getNumChildShapes() > 0) b.compound->removeChildShapeByIndex(0);
    btTransform inv = body_pose.inverse();
    for (Shape* s : b.parts)
        b.compound->addChildShape(inv * collider_pose(*s->collider), s->shape.get());
    if (!b.body) {
        b.who.carrier = nullptr;
        for (const Object* up = o.parent(); up && !b.who.carrier; up = up->parent())
            if (auto* rb = up->get_component<Rigidbody>(); rb && rb->world_ == this)
                if (Body* carrier = body_of(*rb)) b.who.carrier = &carrier->who;
        btRigidBody::btRigidBodyConstructionInfo info(std::max(b.rb->mass, 1e-3f), nullptr,
                                                      b.compound.get());
        b.body = std::make_unique<btRigidBody>(info);
        b.body->setUserPointer(&b.who);
        b.body->setWorldTransform(body_pose);
        b.body->setInterpolationWorldTransform(body_pose);
        b.body->setFlags(b.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        // Bodies never sleep: a resting bus inside a trigger must stay reported as inside.
        b.body->setActivationState(DISABLE_DEACTIVATION);
        bullet_->world.addRigidBody(b.body.get(), kBody, mask_of(kBody));
        bullet_->queries.bodies.push_back(b.body.get());
        b.written_position = o.position();
        b.written_rotation = o.rotation();
        b.written_version = o.world_version();
        b.mass = -1;
    } else {
        bullet_->world.updateSingleAabb(b.body.get());
    }
    b.mass = -1;  // inertia follows the new shape
    apply_settings(b);
}

void PhysicsWorld::apply_settings(Body& b) {
    Rigidbody& rb = *b.rb;
    btRigidBody& body = *b.body;
    float mass = std::max(rb.mass, 1e-3f);
    bool remade = rb.is_kinematic != b.kinematic || mass != b.mass;
    if (remade) {
        if (rb.is_kinematic) {
            body.setMassProps(0, btVector3(0, 0, 0));
            body.setCollisionFlags(
                (body.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                btCollisionObject::CF_KINEMATIC_OBJECT);
            body.updateInertiaTensor();
            body.setLinearVelocity(btVector3(0, 0, 0));
            body.setAngularVelocity(btVector3(0, 0, 0));
        } else {
            btVector3 inertia(0.1f * mass, 0.1f * mass, 0.1f * mass);
            if (b.compound->getNumChildShapes() > 0)
                b.compound->calculateLocalInertia(mass, inertia);
            body.setCollisionFlags(body.getCollisionFlags() &
                                   ~btCollisionObject::CF_KINEMATIC_OBJECT);
            body.setMassProps(mass, inertia);
            body.updateInertiaTensor();
        }
        body.clearForces();
        if (rb.is_kinematic != b.kinematic) {
            // Into the group of its kind. Adding a kinematic body puts it to sleep, and bodies
            // never sleep (a body resting in a trigger stays reported as inside).
            int group = rb.is_kinematic ? kKinematic : kBody;
            bullet_->world.removeRigidBody(&body);
            bullet_->world.addRigidBody(&body, group, mask_of(group));
            body.forceActivationState(DISABLE_DEACTIVATION);
        }
        b.kinematic = rb.is_kinematic;
        b.mass = mass;
    }
    // Given again only when they change (they are read every step).
    float angular = std::clamp(rb.angular_drag, 0.0f, 1.0f);
    if (remade || rb.use_gravity != b.gravity_on || !(angular == b.angular_damping)) {
        body.setGravity(rb.use_gravity ? btVector3(0, -kGravity, 0) : btVector3(0, 0, 0));
        body.setDamping(0, angular);
        b.gravity_on = rb.use_gravity;
        b.angular_damping = angular;
    }
}

void PhysicsWorld::sync_structure() {
    if (!structure_dirty_) return;
    structure_dirty_ = false;
    for (auto& s : colliders_)
        if (!s->resolved) resolve(*s);
    for (auto& b : bodies_)
        if (b->dirty || !b->body) rebuild(*b);
}

void PhysicsWorld::settings_changed(Rigidbody& rb) {
    if (Body* b = body_of(rb); b && b->body) apply_settings(*b);
}

btRigidBody* BulletAccess::body(PhysicsWorld& world, const Rigidbody& rb) {
    world.sync_structure();
    PhysicsWorld::Body* b = world.body_of(rb);
    return b ? b->body.get() : nullptr;
}

btRaycastVehicle* BulletAccess::vehicle(PhysicsWorld& world, const Rigidbody& rb) {
    PhysicsWorld::Body* b = world.body_of(rb);
    return b ? b->vehicle.get() : nullptr;
}

btRaycastVehicle* BulletAccess::make_vehicle(PhysicsWorld& world, Rigidbody& rb) {
    world.sync_structure();
    PhysicsWorld::Body* b = world.body_of(rb);
    if (!b || !b->body) return nullptr;
    if (b->vehicle) return b->vehicle.get();
    btDiscreteDynamicsWorld& bt = world.bullet_->world;
    b->raycaster = std::make_unique<GroundRaycaster>(bt, world.bullet_->queries, *b->body);
    btRaycastVehicle::btVehicleTuning tuning;
    b->vehicle = std::make_unique<btRaycastVehicle>(tuning, b->body.get(), b->raycaster.get());
    b->vehicle->setCoordinateSystem(0, 1, 2);  // x right, y up, z forward
    bt.addAction(b->vehicle.get());
    return b->vehicle.get();
}

// --- The step ----------------------------------------------------------------------------------

void PhysicsWorld::sync_in(float dt) {
    for (auto& bp : bodies_) {
        Body& b = *bp;
        const Rigidbody& rb = *b.rb;
        if (rb.is_kinematic != b.kinematic || !(std::max(rb.mass, 1e-3f) == b.mass) ||
            rb.use_gravity != b.gravity_on ||
            !(std::clamp(rb.angular_drag, 0.0f, 1.0f) == b.angular_damping))
            apply_settings(b);
        Object& o = b.rb->object();
        btRigidBody& body = *b.body;
        // Nothing moved the object since its pose was last written or read.
        bool still = o.world_version() == b.written_version;
        Vec3 p = still ? b.written_position : o.position();
        Quat q = still ? b.written_rotation : o.rotation();
        bool moved = !still && (!(p == b.written_position) || !(q == b.written_rotation));
        b.written_version = o.world_version();
        if (b.kinematic) {
            // Kinematic bodies follow their objects; Bullet derives their velocity from the move
            // (from the last pose it kept to this one), so contacts push properly.
            if (moved) {
                if (b.turn_kept && same_bits(b.turn_rotation, q)) {
                    body.setWorldTransform(btTransform(body.getWorldTransform().getBasis(), bt(p)));
                } else {
                    body.setWorldTransform(btTransform(bt(q), bt(p)));
                    b.turn_kept = true;
                    b.turn_rotation = q;
                }
            }
            b.written_position = p;
            b.written_rotation = q;
            continue;
        }
        b.turn_kept = false;  // Bullet turns it
        if (moved) {
            // Placed by hand (a script, the game): it starts from rest there.
            btTransform t(bt(q), bt(p));
            body.setWorldTransform(t);
            body.setInterpolationWorldTransform(t);
            body.setLinearVelocity(btVector3(0, 0, 0));
            body.setAngularVelocity(btVector3(0, 0, 0));
            b.written_position = p;
            b.written_rotation = q;
        }
        if (b.rb->drag > 0)
            body.setLinearVelocity(body.getLinearVelocity() / (1 + b.rb->drag * dt));
        // A body that does not spin has no gyroscopic term (Bullet's comes to zero then): a
        // person carried along a path, a bus standing still.
        const btVector3& spin = body.getAngularVelocity();
        int flags = body.getFlags() & ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY;
        if (spin.x() != 0 || spin.y() != 0 || spin.z() != 0)
            flags |= BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY;
        body.setFlags(flags);
    }
    if (placed_dirty_) {
        placed_dirty_ = false;
        placed_.clear();
        for (auto& sp : colliders_)
            if (sp->object)
                placed_.push_back({&sp->collider->object(), sp->placed_version, sp.get()});
    }
    for (Placed& entry : placed_) {
        if (entry.object->world_version() == entry.version) continue;
        Shape& s = *entry.shape;
        const Object& o = *entry.object;
        Vec3 p = o.position();
        Quat q = o.rotation();
        s.placed_version = entry.version = o.world_version();
        if (p == s.placed_position && q == s.placed_rotation) continue;
        s.placed_position = p;
        s.placed_rotation = q;
        // collider_pose, with the turn and the centre's offset kept while they stay the same.
        Vec3 scale = world_scale(o);
        const Vec3& center = s.collider->center;
        if (!s.turn_kept || !same_bits(s.turn_rotation, q) || !same_bits(s.turn_scale, scale) ||
            !same_bits(s.turn_center, center)) {
            s.turn_kept = true;
            s.turn_rotation = q;
            s.turn_scale = scale;
            s.turn_center = center;
            s.turn_basis = btMatrix3x3(bt(q));
            s.turn_offset =
                q.rotate(Vec3{center.x * scale.x, center.y * scale.y, center.z * scale.z});
        }
        s.object->setWorldTransform(btTransform(s.turn_basis, bt(p + s.turn_offset)));
        bullet_->world.updateSingleAabb(s.object.get());
        if (s.group == kStatic) ++bullet_->queries.statics_version;
    }
}

void PhysicsWorld::sync_out() {
    for (auto& bp : bodies_) {
        Body& b = *bp;
        if (b.kinematic) continue;
        Object& o = b.rb->object();
        const btTransform& t = b.body->getWorldTransform();
        o.set_position(vec(t.getOrigin()));
        // A body that did not turn (most of them, most steps) has the rotation worked out last.
        if (!b.out_kept || !same_bits(b.out_basis, t.getBasis())) {
            b.out_kept = true;
            b.out_basis = t.getBasis();
            b.out_rotation = quat(t.getRotation());
        }
        o.set_rotation(b.out_rotation);
        b.written_position = o.position();
        b.written_rotation = o.rotation();
        b.written_version = o.world_version();
    }
}

namespace {

enum class Report { trigger_enter, trigger_stay, trigger_exit, collision_enter, collision_exit };

struct Event {
    Report kind;
    ObjRef a, b;
};

void deliver(Object& to, Object& other, Report kind) {
    ObjRef alive(&to);
    for (size_t i = 0; i < to.components().size(); ++i) {
        if (!alive || !to.active_in_hierarchy()) return;
        Component* c = to.components()[i].get();
        if (!c->active_and_enabled()) continue;
        switch (kind) {
            case Report::trigger_enter:
                c->on_trigger_enter(other);
                break;
            case Report::trigger_stay:
                c->on_trigger_stay(other);
                break;
            case Report::trigger_exit:
                c->on_trigger_exit(other);
                break;
            case Report::collision_enter:
                c->on_collision_enter(other);
                break;
            case Report::collision_exit:
                c->on_collision_exit(other);
                break;
        }
    }
}

}  // namespace

void PhysicsWorld::report() {
    std::uint64_t now = ++reports_;
    std::vector<Event> events;
    TriggerDispatcher& d = bullet_->dispatcher;
    int n = d.getNumManifolds();
    int boxed = static_cast<int>(d.overlaps.size());
    for (int i = 0; i < n + boxed; ++i) {
        const btCollisionObject *o0, *o1;
        if (i < n) {
            btPersistentManifold* m = d.getManifoldByIndexInternal(i);
            bool touching = false;
            for (int j = 0; j < m->getNumContacts() && !touching; ++j)
                touching = m->getContactPoint(j).getDistance() <= 0;
            if (!touching) continue;
            o0 = m->getBody0();
            o1 = m->getBody1();
        } else {
            std::tie(o0, o1) = d.overlaps[i - n];
        }
        auto* a = static_cast<Participant*>(o0->getUserPointer());
        auto* b = static_cast<Participant*>(o1->getUserPointer());
        if (!a || !b || a == b) continue;
        if (a->owner && a->owner == b->owner) continue;  // a body and a trigger it carries
        bool trigger = a->trigger || b->trigger;
        if (!trigger) {
            // Collisions are reported when a moving body takes part.
            auto moving = [](const btCollisionObject* o) {
                auto* rb = btRigidBody::upcast(o);
                return rb && !rb->isStaticOrKinematicObject();
            };
            if (!moving(o0) && !moving(o1)) continue;
        }
        if (a->serial > b->serial) std::swap(a, b);
        auto key = std::make_pair(a->serial, b->serial);
        auto& slot = pairs_[key];
        if (!slot) {
            slot = std::make_unique<Pair>();
            slot->object[0] = a->object;
            slot->object[1] = b->object;
            slot->trigger_side[0] = a->trigger;
            slot->trigger_side[1] = b->trigger;
            slot->trigger = trigger;
            events.push_back(
                {trigger ? Report::trigger_enter : Report::collision_enter, a->object, b->object});
            slot->seen = now;
            continue;
        }
        if (slot->seen != now && slot->trigger)
            events.push_back({Report::trigger_stay, a->object, b->object});
        slot->seen = now;
    }
    // The ends, in the order of the pairs' serials.
    std::vector<PairKey> gone;
    for (auto& [key, p] : pairs_)
        if (p->seen != now) gone.push_back(key);
    std::sort(gone.begin(), gone.end());
    for (const PairKey& key : gone) {
        auto it = pairs_.find(key);
        events.push_back({it->second->trigger ? Report::trigger_exit : Report::collision_exit,
                          it->second->object[0], it->second->object[1]});
        pairs_.erase(it);
    }
    // Bullet keeps its contacts in a fixed order, so the reports come in the same order each run.
    for (auto& e : events) {
        Object* a = e.a.get();
        Object* b = e.b.get();
        if (!a || !b) continue;
        deliver(*a, *b, e.kind);
        if (e.b.get() && e.a.get()) deliver(*b, *a, e.kind);
    }
}

void PhysicsWorld::physics_step(float dt) {
    if (bodies_.empty() && colliders_.empty()) return;
    sync_structure();
    sync_in(dt);
    in_step_ = true;
    bullet_->dispatcher.overlaps.clear();
    ++bullet_->queries.steps;
    bullet_->world.stepSimulation(dt, 0, dt);
    sync_out();
    report();
    in_step_ = false;
}

// --- Queries -------------------------------------------------------------------------------------

bool PhysicsWorld::in_trigger(const Object& trigger_object, const Object& other) const {
    for (auto& [key, p] : pairs_) {
        if (!p->trigger) continue;
        for (int side = 0; side < 2; ++side)
            if (p->trigger_side[side] && p->object[side].get() == &trigger_object &&
                p->object[1 - side].get() == &other)
                return true;
    }
    return false;
}

bool PhysicsWorld::trigger_center(const Object& trigger_object, Vec3& center) const {
    if (by_object_dirty_) {
        by_object_dirty_ = false;
        by_object_.clear();
        for (auto& s : colliders_)
            if (s->object) by_object_[&s->collider->object()].push_back(s.get());
    }
    auto found = by_object_.find(&trigger_object);
    if (found == by_object_.end()) return false;
    for (const Shape* s : found->second) {
        if (!s->object || !s->collider->is_trigger) continue;
        btVector3 lo, hi;
        s->object->getCollisionShape()->getAabb(s->object->getWorldTransform(), lo, hi);
        center = vec((lo + hi) * 0.5f);
        return true;
    }
    return false;
}

float PhysicsWorld::sweep_static(const Vec3& from, const Vec3& to, float radius) {
    if ((to - from).length() < 1e-4f) return 1;
    sync_structure();
    btSphereShape ball(radius);
    btTransform a(btQuaternion::getIdentity(), bt(from)), b(btQuaternion::getIdentity(), bt(to));
    btCollisionWorld::ClosestConvexResultCallback cb(bt(from), bt(to));
    cb.m_collisionFilterGroup = kBody;
    cb.m_collisionFilterMask = kStatic;
    // As the world's sweep test does it, with the static colliders near the way looked up
    // once for many frames: the box the ball covers, which widens the ray...
    BulletParts::SweptBall& swept = bullet_->swept_ball;
    if (!swept.known || std::memcmp(&swept.radius, &radius, sizeof radius) != 0) {
        btVector3 linear, angular;
        btTransformUtil::calculateVelocity(a, b, 1, linear, angular);
        btTransform turn;
        turn.setIdentity();
        turn.setRotation(a.getRotation());
        ball.calculateTemporalAabb(turn, btVector3(0, 0, 0), angular, 1, swept.lo, swept.hi);
        swept.radius = radius;
        swept.known = true;
    }
    const btVector3 ball_lo = swept.lo, ball_hi = swept.hi;
    // ...and the ray of the ball's centre.
    struct Way : btBroadphaseRayCallback {
        Way(const btVector3& from, const btVector3& to) {
            btVector3 d = to - from;
            btVector3 dir = d.fuzzyZero() ? btVector3(0, 0, 0) : d.normalized();
            for (int i = 0; i < 3; ++i) {
                m_rayDirectionInverse[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[i];
                m_signs[i] = m_rayDirectionInverse[i] < 0;
            }
            m_lambda_max = dir.dot(d);
        }
        bool process(const btBroadphaseProxy*) override { return true; }
    } way(a.getOrigin(), b.getOrigin());
    btVector3 lo = a.getOrigin(), hi = a.getOrigin();
    lo.setMin(b.getOrigin());
    hi.setMax(b.getOrigin());
    for (btCollisionObject* o : bullet_->camera_statics.around(
             bullet_->broadphase, lo + ball_lo, hi + ball_hi, bullet_->queries.statics_version)) {
        if (cb.m_closestHitFraction == 0) break;
        if (!ray_meets_leaf(o->getBroadphaseHandle(), a.getOrigin(), way, ball_lo, ball_hi) ||
            !cb.needsCollision(o->getBroadphaseHandle()))
            continue;
        btCollisionWorld::objectQuerySingle(&ball, a, b, o, o->getCollisionShape(),
                                            o->getWorldTransform(), cb, 0);
    }
    return cb.hasHit() ? std::clamp(static_cast<float>(cb.m_closestHitFraction), 0.0f, 1.0f) : 1;
}

}  // namespace engine
