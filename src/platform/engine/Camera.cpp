/*
 * Binds the camera's lens, clipping, background and draw order fields to their reflected names,
 * and registers Camera with the engine's registry.
 */
#include "Camera.h"

namespace engine {

void Camera::reflect(ClassBuilder<Camera>& c) {
    c.field("field_of_view", &Camera::field_of_view)
        .field("near_clip", &Camera::near_clip)
        .field("far_clip", &Camera::far_clip)
        .field("background", &Camera::background)
        .field("depth", &Camera::depth);
}

void register_engine_classes(Registry& registry) {
    registry.add<Camera>("Camera");
}

}  // namespace engine
