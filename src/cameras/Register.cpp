/*
 * Adds the camera components and the view button to the engine's registry, each under a string
 * equal to its class name.
 */
#include "CamMovement.h"
#include "CameraRotating.h"
#include "ChaseCamera.h"
#include "Rotate_CharacterByTouch.h"
#include "ViewButton.h"
#include "platform/engine/Reflection.h"

void register_camera_classes(engine::Registry& registry) {
    registry.add<CamMovement>("CamMovement");
    registry.add<CameraRotating>("CameraRotating");
    registry.add<ChaseCamera>("ChaseCamera");
    registry.add<Rotate_CharacterByTouch>("Rotate_CharacterByTouch");
    registry.add<ViewButton>("ViewButton");
}
