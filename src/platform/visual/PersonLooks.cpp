/*
 * Turns the ground an object covers between frames into a walk cycle, and eases a step-up pose in
 * over it. on_frame settles the numbers and hands the shape a callback; write_poses runs when the
 * poses are next read, blending the two motions from those numbers alone.
 */
#include "PersonLooks.h"

#include <algorithm>
#include <cmath>

#include "Visual.h"

namespace engine {

// The shape found is kept in `model`, so the search runs again only while that reference gives
// nothing.
Shape* PersonLooks::find_model() {
    if (Shape* s = model.get()) return s;
    Shape* s = first_model_shape(object());
    if (s) model = s;
    return s;
}

void PersonLooks::on_start() {
    have_last_ = false;
}

void PersonLooks::on_frame() {
    // Real time: passengers walk on while the game is paused, and the walk follows the ground
    // covered whatever the clock.
    float dt = engine().real_delta_time();
    Vec3 here = object().position();
    float covered = 0;
    if (have_last_) {
        Vec3 d = here - last_position_;
        // Height is left out: being lifted straight up takes no steps.
        covered = std::sqrt(d.x * d.x + d.z * d.z);
    }
    last_position_ = here;
    have_last_ = true;
    // A jump (placed at a stop, reset) is not a step.
    if (covered > 2) covered = 0;
    // Testing dt first keeps a frame of no length from dividing by zero. In a 0.016 s frame, 0.02
    // m is 1.25 m/s and counts as walking.
    walking = dt > 0 && covered / dt > 0.2f;
    if (stride > 0) {
        // std::fmod(next, 1), which leaves anything short of a whole cycle as it is.
        const float next = phase + covered / stride;
        phase = next < 1 && next > -1 ? next : std::fmod(next, 1.0f);
    }
    // A quarter of a second takes the swing from nothing to full, or back.
    amplitude_ = std::clamp(amplitude_ + (walking ? 4 : -4) * dt, 0.0f, 1.0f);
    board_share = std::clamp(board_share + (boarding ? dt : -dt) / std::max(0.05f, board_seconds),
                             0.0f, 1.0f);
    Shape* shape = find_model();
    if (!shape) return;
    carrying = false;
    for (const ObjRef& held : carried)
        if (const Object* o = held.get(); o && o->active_in_hierarchy()) carrying = true;
    // Asked anew every frame, since the shape drops the callback once it has run.
    shape->owe_poses(*this, &PersonLooks::poses_of);
}

void PersonLooks::poses_of(Component& looks, Shape& shape) {
    static_cast<PersonLooks&>(looks).write_poses(shape);
}

void PersonLooks::write_poses(Shape& shape) const {
    float s = std::sin(6.2831853f * phase) * amplitude_;
    // Smoothstep: a share of 0.25 gives 0.156, and 0.5 gives 0.5. The walk fades by exactly as
    // much as the step comes in.
    float b = board_share * board_share * (3 - 2 * board_share);
    float walk = 1 - b;
    // Negative turns about x swing a limb forward.
    shape.pose("leg_l").turn = {-leg_swing * s * walk - 55 * b, 0, 0};
    shape.pose("leg_r").turn = {leg_swing * s * walk + 8 * b, 0, 0};
    shape.pose("arm_l").turn = {arm_swing * s * walk - 35 * b, 0, 0};
    // Carrying zeroes the whole angle, the 35 degree boarding reach included.
    shape.pose("arm_r").turn = {carrying ? 0.0f : -arm_swing * s * walk - 35 * b, 0, 0};
    shape.pose("torso").turn = {-10 * b, 4 * s * walk, 0};
    // The absolute value lifts the hips twice a cycle, once for each step.
    shape.pose("hips").move = {0, 0.035f * std::fabs(s) * walk + 0.12f * b, 0.1f * b};
}

void PersonLooks::reflect(ClassBuilder<PersonLooks>& c) {
    c.field("model", &PersonLooks::model)
        .field("stride", &PersonLooks::stride)
        .field("leg_swing", &PersonLooks::leg_swing)
        .field("arm_swing", &PersonLooks::arm_swing)
        .field("board_seconds", &PersonLooks::board_seconds)
        .field("carried", &PersonLooks::carried)
        .field("boarding", &PersonLooks::boarding)
        .field("phase", &PersonLooks::phase)
        .field("walking", &PersonLooks::walking)
        .field("board_share", &PersonLooks::board_share)
        .field("carrying", &PersonLooks::carrying);
}

}  // namespace engine
