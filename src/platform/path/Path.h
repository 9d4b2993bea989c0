#pragma once
// Waypoint paths and the follower that moves scripted traffic along them.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/engine/Engine.h"

namespace engine {

// A line of points, looped or open, with distances along it. Heights are kept; distances and
// projections are measured on the ground plane.
class Polyline {
  public:
    Polyline() = default;
    Polyline(std::vector<Vec3> points, bool closed);

    bool empty() const { return points_.size() < 2; }
    bool closed() const { return closed_; }
    float length() const { return length_; }
    // The point at a distance along the line (wrapped on a loop, clamped on an open line).
    Vec3 at(float distance) const;
    // The unit direction of travel there (on the ground plane).
    Vec3 direction(float distance) const;
    // Both at once: at(distance), with direction(distance) in `direction`.
    Vec3 at(float distance, Vec3& direction) const;
    // How far the way turns from one distance to another: the angle (radians) between the
    // directions there. Within one segment it is the segment's own, worked out once.
    float turn(float from, float to) const;
    // The distance along the line of the point nearest to `p`.
    float project(const Vec3& p) const;
    // Distance wrapped into [0, length) on a loop, clamped to [0, length] on an open line.
    float wrap(float distance) const;

  private:
    // Per segment, worked out once: its length and unit direction on the ground plane, and its
    // run on the ground plane with that run's squared length (for projecting onto it).
    struct Segment {
        float length;
        Vec3 direction;
        Vec3 run;
        float run2;
        float own_turn;  // the turn from the segment's direction to itself (about nothing)
    };
    size_t segment(float distance, float& along) const;
    std::vector<Vec3> points_;
    std::vector<float> starts_;  // distance at the start of each segment
    std::vector<Segment> segments_;
    bool closed_ = false;
    float length_ = 0;
    // The segment the last look-up landed in: followers and drivers ask for places close to the
    // last one, which mostly lie in the same segment or the next.
    mutable size_t hint_ = 0;
};

// Looked up many times a step by followers and drivers: kept inline.
inline float Polyline::wrap(float d) const {
    if (length_ <= 0) return 0;
    if (closed_) {
        if (d >= 0 && d < length_) return d;  // as the remainder would give it
        d = std::fmod(d, length_);
        return d < 0 ? d + length_ : d;
    }
    return d < 0 ? 0 : (d > length_ ? length_ : d);
}

inline size_t Polyline::segment(float d, float& along) const {
    d = wrap(d);
    const size_t n = starts_.size();
    // The last segment starting at or before d: the one the last look-up found, or the next,
    // else a search.
    auto holds = [&](size_t k) { return starts_[k] <= d && (k + 1 == n || starts_[k + 1] > d); };
    size_t i = hint_;
    if (i >= n || !holds(i)) {
        if (i + 1 < n && holds(i + 1)) {
            ++i;
        } else {
            size_t lo = 0, hi = n;
            while (hi - lo > 1) {
                size_t mid = (lo + hi) / 2;
                if (starts_[mid] <= d)
                    lo = mid;
                else
                    hi = mid;
            }
            i = lo;
        }
    }
    hint_ = i;
    along = d - starts_[i];
    return i;
}

inline Vec3 Polyline::at(float d) const {
    Vec3 unused;
    return at(d, unused);
}

inline Vec3 Polyline::direction(float d) const {
    if (empty()) return {0, 0, 1};
    float along;
    return segments_[segment(d, along)].direction;
}

inline Vec3 Polyline::at(float d, Vec3& direction) const {
    if (empty()) {
        direction = {0, 0, 1};
        return points_.empty() ? Vec3{} : points_[0];
    }
    float along;
    size_t i = segment(d, along);
    const Vec3& a = points_[i];
    const Vec3& b = points_[(i + 1) % points_.size()];
    const Segment& seg = segments_[i];
    direction = seg.direction;
    float t = seg.length > 0 ? along / seg.length : 0;
    t = t > 1 ? 1 : t;
    return a + (b - a) * t;
}

inline float Polyline::turn(float from, float to) const {
    if (empty()) return 0;
    float along;
    const size_t i = segment(from, along);
    const size_t j = segment(to, along);
    if (i == j) return segments_[i].own_turn;
    return std::acos(std::clamp(dot(segments_[i].direction, segments_[j].direction), -1.0f, 1.0f));
}

// Points in its object's space: a lane's centre line for AI buses and path-following traffic.
class WaypointPath : public Component {
  public:
    std::vector<Vec3> points;
    bool loop = true;

    // The points in world space, as a line.
    Polyline line() const;

    static void reflect(ClassBuilder<WaypointPath>& c);
};

// Moves its object along a path at a steady speed, facing the way it goes; on a loop it goes
// round for ever, on an open path it stops at the end. It starts from the point of the path
// nearest to where it was placed. Paused, it waits (with no time limit) until resumed.
class PathFollower : public Component {
  public:
    CompRef<WaypointPath> path;
    float speed = 8;  // m/s
    bool paused = false;
    float distance = 0;  // along the path (working state)

    void pause();
    void resume();

    void on_start() override;
    void on_physics_step() override;

    static void reflect(ClassBuilder<PathFollower>& c);

  private:
    Polyline line_;
    // The last way it faced and the rotation that faces it (most steps go the same way).
    Vec3 faced_way_;
    Quat facing_;
    bool faced_ = false;
    // What the last turn to `facing_` left: the parent (and its world version) it was worked out
    // under and the local rotation it gave. While all three hold, turning again changes nothing.
    const Object* turned_under_ = nullptr;
    std::uint64_t turned_under_version_ = 0;
    Quat turned_local_;
    bool turned_ = false;
};

// A trigger volume carried by a path-following vehicle: while an object with the tag is inside,
// the vehicle's follower (on the zone's object or above it) waits.
class PathStopZone : public Component {
  public:
    std::string tag = "Player";

    void on_trigger_enter(Object& other) override;
    void on_trigger_exit(Object& other) override;

    static void reflect(ClassBuilder<PathStopZone>& c);

  private:
    PathFollower* follower() const;
};

}  // namespace engine

void register_path_classes(engine::Registry& registry);
