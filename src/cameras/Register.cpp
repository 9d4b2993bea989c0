#include "CamMovement.h"
#include "CameraRotating.h"
#include "Rotate_CharacterByTouch.h"
#include "platform/engine/Reflection.h"

void register_camera_classes(engine::Registry& registry) {
    registry.add<CamMovement>("CamMovement");
    registry.add<CameraRotating>("CameraRotating");
    registry.add<Rotate_CharacterByTouch>("Rotate_CharacterByTouch");
}
