#pragma once
// Turns a camera in place by dragging the first finger across the screen: the whole width turns
// the view by 180 degrees, the whole height tilts it by 90. The angles carry over from one touch
// to the next and are not limited. The orientation is the camera's own, relative to its parent:
// a camera at the root turns about the world's vertical axis; one inside a rig (a cut-scene
// placed to look down at the course) looks around from the rig's view.

#include "platform/engine/Engine.h"

class CamMovement : public engine::Component {
  public:
    engine::Vec3 firstpoint;   // where the current touch began, pixels
    engine::Vec3 secondpoint;  // the touch in the latest frame with movement
    float xAngle = 0;          // turn about the vertical axis, degrees
    float yAngle = 0;          // tilt about the horizontal axis, degrees
    float xAngTemp = 0;        // the angles when the current touch began
    float yAngTemp = 0;

    void on_create() override;
    void on_frame() override;

    static void reflect(engine::ClassBuilder<CamMovement>& c);
};
