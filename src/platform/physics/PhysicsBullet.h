#pragma once
// The Bullet parts behind the physics world, for the vehicle package (and the physics package's
// own sources) only; everything else uses Physics.h, which names no Bullet type.

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <btBulletDynamicsCommon.h>

#include "Physics.h"

namespace engine {

struct BulletAccess {
    // The Bullet body of a registered Rigidbody (nullptr when it has none).
    static btRigidBody* body(PhysicsWorld& world, const Rigidbody& rb);
    // A raycast vehicle on a body; it lives as long as the body and goes with it.
    static btRaycastVehicle* vehicle(PhysicsWorld& world, const Rigidbody& rb);
    static btRaycastVehicle* make_vehicle(PhysicsWorld& world, Rigidbody& rb);
};

}  // namespace engine
