/*
 * Dragging sets an absolute orientation rather than adding small turns. When a touch begins,
 * `on_frame` stores its position and the current angles; each later frame with movement recomputes
 * both angles from that snapshot, so they depend on the total drag and not on the frame rate.
 */
#include "CamMovement.h"

#include "Facing.h"
#include "platform/input/Input.h"

void CamMovement::on_create() {
    xAngle = 0;
    yAngle = 0;
    object().set_local_rotation({});
}

void CamMovement::on_frame() {
    const engine::Input& input = engine::Input::get();
    if (input.touch_count() == 0) return;
    const engine::Touch& touch = input.touch(0);
    if (touch.phase == engine::TouchPhase::began) {
        firstpoint = {touch.position.x, touch.position.y, 0};
        xAngTemp = xAngle;
        yAngTemp = yAngle;
    }
    if (touch.phase != engine::TouchPhase::moved) return;
    const int width = input.screen_width();
    const int height = input.screen_height();
    // Guards the two divisions below.
    if (width <= 0 || height <= 0) return;
    secondpoint = {touch.position.x, touch.position.y, 0};
    // On a screen 800 pixels wide, a drag of +200 adds 200 * 180 / 800 = 45 degrees to `xAngTemp`.
    xAngle = xAngTemp + (secondpoint.x - firstpoint.x) * 180.0f / static_cast<float>(width);
    // The minus sign makes a drag towards larger y lower the tilt angle.
    yAngle = yAngTemp + (secondpoint.y - firstpoint.y) * -90.0f / static_cast<float>(height);
    // Tilt about the camera's own horizontal axis, then turn about the vertical one.
    object().set_local_rotation(engine::Quat::axis_angle({0, 1, 0}, xAngle * cameras::kDegrees) *
                          engine::Quat::axis_angle({1, 0, 0}, yAngle * cameras::kDegrees));
}

void CamMovement::reflect(engine::ClassBuilder<CamMovement>& c) {
    c.field("firstpoint", &CamMovement::firstpoint)
        .field("secondpoint", &CamMovement::secondpoint)
        .field("xAngle", &CamMovement::xAngle)
        .field("yAngle", &CamMovement::yAngle)
        .field("xAngTemp", &CamMovement::xAngTemp)
        .field("yAngTemp", &CamMovement::yAngTemp);
}
