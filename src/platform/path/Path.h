#pragma once
// Waypoint paths and the follower that moves scripted traffic along them.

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
