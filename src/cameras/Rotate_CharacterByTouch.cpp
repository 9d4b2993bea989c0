/*
 * On each frame with movement, the model is first faced towards `center` and then twisted about
 * the vertical axis.
 */
#include "Rotate_CharacterByTouch.h"

#include "Facing.h"

void Rotate_CharacterByTouch::on_frame() {
    const engine::Input& input = engine::Input::get();
    if (input.touch_count() == 0) return;
    touch = input.touch(0);
    if (touch.phase != engine::TouchPhase::moved) return;
    engine::Object& self = object();
    // Without a centre this reset is skipped, so the twists add up on the current rotation.
    if (engine::Object* c = center.get())
        self.set_rotation(cameras::look_rotation(c->position() - self.position(), self.rotation()));
    // A movement of +12 pixels at speed 1 gives -12 degrees.
    rotationY = {0, -touch.delta.x * rotationSpeed, 0};
    self.set_rotation((engine::Quat::euler(rotationY) * self.rotation()).normalized());
}

void Rotate_CharacterByTouch::reflect(engine::ClassBuilder<Rotate_CharacterByTouch>& c) {
    c.field("touch", &Rotate_CharacterByTouch::touch)
        .field("rotationY", &Rotate_CharacterByTouch::rotationY)
        .field("center", &Rotate_CharacterByTouch::center)
        .field("rotationSpeed", &Rotate_CharacterByTouch::rotationSpeed);
}
