/*
 * Turns waypoints into a line measured along the ground and moves objects along it, with trigger
 * zones that hold them up. A WaypointPath maps its points to world space and builds a Polyline,
 * which PathFollower takes once in on_start, so later changes to the waypoints do not reach a
 * running follower. Each physics step advances and wraps the distance, then writes the resulting
 * pose. PathStopZone acts only through the follower's paused flag, which the step checks first.
 */
#include "Path.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/log/Log.h"

namespace engine {

namespace {
float ground_distance(const Vec3& a, const Vec3& b) {
    float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}
}  // namespace

// --- Polyline ------------------------------------------------------------------------------------

Polyline::Polyline(std::vector<Vec3> points, bool closed)
    : points_(std::move(points)), closed_(closed) {
    size_t n = points_.size();
    // Four points make four segments when closed and three when open; fewer than two make none.
    size_t segments = n < 2 ? 0 : (closed_ ? n : n - 1);
    for (size_t i = 0; i < segments; ++i) {
        const Vec3& a = points_[i];
        const Vec3& b = points_[(i + 1) % n];
        const float len = ground_distance(a, b);
        Vec3 v = b - a;
        v.y = 0;
        const Vec3 run{b.x - a.x, 0, b.z - a.z};
        // Pushed before the length grows: segments of 3 and 4 give starts of 0 and 3, and a length
        // of 7. The look-up's binary search relies on this ascending order.
        starts_.push_back(length_);
        const Vec3 direction = v.normalized();
        const float own_turn = std::acos(std::clamp(dot(direction, direction), -1.0f, 1.0f));
        segments_.push_back({len, direction, run, dot(run, run), own_turn});
        length_ += len;
    }
    // Points that all share one ground position, even at different heights, leave no way to
    // travel; clearing them makes empty() true, so the look-ups take their fallback.
    if (length_ <= 0) points_.clear();
}

float Polyline::project(const Vec3& p) const {
    if (empty()) return 0;
    float best = 1e30f, best_d = 0;
    for (size_t i = 0; i < segments_.size(); ++i) {
        const Vec3& a = points_[i];
        const Segment& seg = segments_[i];
        const Vec3& ab = seg.run;
        Vec3 ap{p.x - a.x, 0, p.z - a.z};
        float len2 = seg.run2;
        // t is the share of the segment at the foot of the perpendicular, then clamped to its
        // ends: a run of (10, 0, 0) and ap of (4, 0, 3) give 40 / 100 = 0.4. A segment of no
        // length counts as its start point.
        float t = len2 > 0 ? dot(ap, ab) / len2 : 0;
        t = t < 0 ? 0 : (t > 1 ? 1 : t);
        Vec3 q = ap - ab * t;
        float d2 = dot(q, q);
        // Strictly nearer, so a tie keeps the earlier segment: on a loop the first point projects
        // to 0, not to the full length.
        if (d2 < best) {
            best = d2;
            best_d = starts_[i] + std::sqrt(len2) * t;
        }
    }
    return best_d;
}

// --- WaypointPath --------------------------------------------------------------------------------

Polyline WaypointPath::line() const {
    std::vector<Vec3> world;
    world.reserve(points.size());
    for (const Vec3& p : points) world.push_back(object().transform_point(p));
    return Polyline(std::move(world), loop);
}

void WaypointPath::reflect(ClassBuilder<WaypointPath>& c) {
    c.field("points", &WaypointPath::points).field("loop", &WaypointPath::loop);
}

// --- PathFollower --------------------------------------------------------------------------------

void PathFollower::pause() {
    paused = true;
}

void PathFollower::resume() {
    paused = false;
}

void PathFollower::on_start() {
    if (WaypointPath* p = path.get()) line_ = p->line();
    if (line_.empty()) {
        logging::warn(object().path(),
                      ": PathFollower has no path of two points or more to follow");
        return;
    }
    distance = line_.project(object().position());
}

void PathFollower::on_physics_step() {
    if (paused || line_.empty()) return;
    distance = line_.wrap(distance + speed * Engine::kPhysicsStep);
    Vec3 dir;
    Vec3 p = line_.at(distance, dir);
    object().set_position(p);
    // The same way to the bit faces the same way: the turn is worked out when the way changes.
    bool new_way = false;
    if (!faced_ || std::memcmp(&dir, &faced_way_, sizeof dir) != 0) {
        faced_way_ = dir;
        // The angle about the up axis from +z towards +x: a way of (1, 0, 0) gives a quarter turn.
        facing_ = Quat::axis_angle({0, 1, 0}, std::atan2(dir.x, dir.z));
        faced_ = true;
        new_way = true;
    }
    // Facing the same way under a parent that has not moved, with nothing else having turned it:
    // turning it again would leave it as it is.
    Object& o = object();
    const Object* parent = o.parent();
    const Quat& local = o.local_rotation();
    if (!new_way && turned_ && parent == turned_under_ &&
        (!parent || parent->world_version() == turned_under_version_) &&
        std::memcmp(&local, &turned_local_, sizeof local) == 0)
        return;
    o.set_rotation(facing_);
    turned_under_ = parent;
    turned_under_version_ = parent ? parent->world_version() : 0;
    turned_local_ = o.local_rotation();
    turned_ = true;
}

void PathFollower::reflect(ClassBuilder<PathFollower>& c) {
    c.field("path", &PathFollower::path)
        .field("speed", &PathFollower::speed)
        .field("paused", &PathFollower::paused)
        .field("distance", &PathFollower::distance)
        .op("pause", &PathFollower::pause)
        .op("resume", &PathFollower::resume);
}

// --- PathStopZone --------------------------------------------------------------------------------

PathFollower* PathStopZone::follower() const {
    // The nearest follower wins, the zone's own object first; with none up to the root, the zone
    // does nothing.
    for (Object* o = &object(); o; o = o->parent())
        if (auto* f = o->get_component<PathFollower>()) return f;
    return nullptr;
}

void PathStopZone::on_trigger_enter(Object& other) {
    if (other.tag() != tag) return;
    if (PathFollower* f = follower()) f->pause();
}

void PathStopZone::on_trigger_exit(Object& other) {
    if (other.tag() != tag) return;
    if (PathFollower* f = follower()) f->resume();
}

void PathStopZone::reflect(ClassBuilder<PathStopZone>& c) {
    c.field("tag", &PathStopZone::tag);
}

}  // namespace engine
