/*
 * Moves a passenger each frame towards whichever of its targets are set, then tells its looks
 * whether it is close enough to step into the bus. The stops choose the targets: the first three
 * passengers of the route get `target`, `target1` and `target2` in turn, each with its own pace.
 * An empty target is skipped, so clearing it is how a walk is stopped.
 */
#include "passangerMovement.h"

#include <algorithm>
#include <cmath>

#include "LevelInterface.h"
#include "platform/visual/PersonLooks.h"

engine::CompRef<passangerMovement> passangerMovement::instance;

// Every activation hides the bags and takes over `instance`, so a bag must be shown after its
// passenger is activated, not before.
void passangerMovement::on_activate() {
    instance = this;
    hide_bags();
}

void passangerMovement::on_frame() {
    float dt = engine::engine().real_delta_time();
    walk_to(target, movementSpeed, dt);
    walk_to(target1, kPace1, dt);
    walk_to(target2, kPace2, dt);
    // Close to the bus it walks to, the passenger steps up into it.
    if (auto* looks = object().get_component<engine::PersonLooks>()) {
        bool near_bus = false;
        for (const engine::ObjRef* goal : {&target, &target1, &target2}) {
            engine::Object* g = goal->get();
            // Only a target directly under the bus counts; a drop position elsewhere never makes
            // the passenger step up.
            if (!g || !g->parent() || g->parent()->tag() != "Player") continue;
            engine::Vec3 d = g->position() - object().position();
            // Height is left out and squares are compared: 1 m off on both axes gives 2, below
            // 3.24, so the passenger boards.
            near_bus = near_bus || d.x * d.x + d.z * d.z < kBoardingReach * kBoardingReach;
        }
        looks->boarding = near_bus;
    }
}

void passangerMovement::walk_to(const engine::ObjRef& goal, float pace, float dt) {
    engine::Object* g = goal.get();
    if (!g) return;
    engine::Object& self = object();
    engine::Vec3 here = self.position();
    engine::Vec3 there = g->position();
    engine::Vec3 flat{there.x - here.x, 0, there.z - here.z};
    // Turns about the up axis only, so a passenger never leans towards a lower or higher target.
    if (flat.length() > 1e-4f)
        self.set_rotation(engine::Quat::axis_angle({0, 1, 0}, std::atan2(flat.x, flat.z)));
    // A share of the remaining distance, so the walk slows as it nears the target: at pace 2 and
    // 0.02 s, 4% of it, or 0.4 m of 10 m. The upper limit of 1 stops a long frame from
    // overshooting.
    float share = std::clamp(dt * pace, 0.0f, 1.0f);
    self.set_position(here + (there - here) * share);
}

void passangerMovement::show_bag(int index, bool on) {
    if (index < 0 || static_cast<size_t>(index) >= bag.size()) return;
    set_shown(bag[static_cast<size_t>(index)], on);
}

void passangerMovement::hide_bags() {
    for (auto& b : bag) set_shown(b, false);
}

void passangerMovement::reflect(engine::ClassBuilder<passangerMovement>& c) {
    c.global("instance", &passangerMovement::instance)
        .field("bag", &passangerMovement::bag)
        .field("target", &passangerMovement::target)
        .field("target1", &passangerMovement::target1)
        .field("target2", &passangerMovement::target2)
        .field("movementSpeed", &passangerMovement::movementSpeed);
}
