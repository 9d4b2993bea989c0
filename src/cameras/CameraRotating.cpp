/*
 * Carries the camera round `center` by turning both its offset and its orientation, then corrects
 * its distance. `on_create` puts it at `radius` at once, while `on_frame` closes later gaps
 * gradually. Without a centre both leave the camera alone.
 */
#include "CameraRotating.h"

#include "Facing.h"

void CameraRotating::on_create() {
    engine::Object* c = center.get();
    if (!c) return;
    const engine::Vec3 middle = c->position();
    object().set_position(middle + (object().position() - middle).normalized() * radius);
}

void CameraRotating::on_frame() {
    engine::Object* c = center.get();
    if (!c) return;
    const float t = engine::engine().delta_time();
    if (t <= 0) return;
    const engine::Vec3 middle = c->position();
    engine::Object& self = object();

    // Circle the centre; the camera's orientation turns with it.
    const engine::Quat turn =
        engine::Quat::axis_angle(axis, rotationSpeed * t * cameras::kDegrees).normalized();
    // Position and orientation take the same turn, so the centre keeps its place in the view.
    self.set_position(middle + turn.rotate(self.position() - middle));
    self.set_rotation((turn * self.rotation()).normalized());

    desiredPosition = middle + (self.position() - middle).normalized() * radius;
    const engine::Vec3 to_desired = desiredPosition - self.position();
    const float gap = to_desired.length();
    const float step = radiusSpeed * t;
    // With `radiusSpeed` 0.5 and a frame of 0.02 s the step is 0.01, so a gap of 0.04 closes by a
    // quarter. The comparison also catches a zero gap before it can divide.
    self.set_position(gap <= step ? desiredPosition : self.position() + to_desired * (step / gap));
}

void CameraRotating::reflect(engine::ClassBuilder<CameraRotating>& c) {
    c.field("center", &CameraRotating::center)
        .field("axis", &CameraRotating::axis)
        .field("desiredPosition", &CameraRotating::desiredPosition)
        .field("radius", &CameraRotating::radius)
        .field("radiusSpeed", &CameraRotating::radiusSpeed)
        .field("rotationSpeed", &CameraRotating::rotationSpeed);
}
