/*
 * Fills the caller's registry with the physics component types, each added under a string that
 * matches its class name exactly.
 */
#include "Physics.h"

void register_physics_classes(engine::Registry& registry) {
    using namespace engine;
    registry.add<Rigidbody>("Rigidbody");
    registry.add<BoxCollider>("BoxCollider");
    registry.add<SphereCollider>("SphereCollider");
    registry.add<CapsuleCollider>("CapsuleCollider");
    registry.add<MeshCollider>("MeshCollider");
    registry.add<ContactCounter>("ContactCounter");
}
