// Driving by program: following a line (the AI and the autopilot), the road graph and the
// autopilot's plan.
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "Vehicle.h"
#include "platform/log/Log.h"
#include "platform/physics/Physics.h"

namespace engine {

namespace {

constexpr float kDegrees = 180.0f / 3.14159265358979f;
constexpr float kCornerGrip = 3.0f;      // m/s² of sideways pull a bus takes comfortably
constexpr float kTurnRoundSpeed = 2.5f;  // m/s while turning round
constexpr float kPlannedBrake = 2.0f;    // m/s² when slowing for a corner
constexpr float kStopBrake = 1.2f;       // m/s² when coming to rest at the end of a line

Vec3 flat(Vec3 v) {
    v.y = 0;
    return v.normalized();
}

Vec3 right_of(const Vec3& forward) {
    return {forward.z, 0, -forward.x};
}

// The point `d` along the line, or beyond the end of an open line along its last direction.
Vec3 point_on(const Polyline& line, float d) {
    if (line.closed() || d <= line.length()) return line.at(d);
    return line.at(line.length()) + line.direction(line.length()) * (d - line.length());
}

}  // namespace

DriveCommand follow_line(const Polyline& line, VehicleController& vehicle, float max_speed_kmh,
                         float lane_offset, bool stop_at_end) {
    if (line.empty()) return {};
    Object& bus = vehicle.object();
    Vec3 forward = flat(bus.rotation().forward());
    Vec3 right = right_of(forward);
    float speed = vehicle.speed_kmh / 3.6f;
    Vec3 rear = bus.position() + forward * vehicle.rear_axle();
    float s = line.project(rear);

    // Steering: aim the rear axle at a point ahead on the lane (pure pursuit).
    float ahead = std::clamp(6 + 0.6f * std::fabs(speed), 8.0f, 25.0f);
    float target_s = s + ahead;
    Vec3 target = point_on(line, target_s) +
                  right_of(line.direction(std::min(target_s, line.length()))) * lane_offset;
    Vec3 to = target - rear;
    to.y = 0;
    float reach = std::max(to.length(), 1.0f);
    float side = dot(to.normalized(), right);
    if (dot(to, forward) < 0) side = side < 0 ? -1.0f : 1.0f;  // behind: full lock towards it
    float angle = std::atan(2 * vehicle.wheelbase() * side / reach) * kDegrees;
    float limit = vehicle.steer_limit(vehicle.speed_kmh);

    // Speed: the limit, less before corners (read as the turn over the next 12 m), and at the end.
    float top = std::min(max_speed_kmh, vehicle.max_speed_kmh) / 3.6f;
    float wanted = top;
    float horizon = speed * speed / (2 * kPlannedBrake) + 20;
    for (float d = 0; d <= horizon; d += 4) {
        float at = s + d;
        if (!line.closed() && at + 12 > line.length()) break;
        float turn =
            std::acos(std::clamp(dot(line.direction(at), line.direction(at + 12)), -1.0f, 1.0f));
        if (turn < 0.02f) continue;
        float corner = std::sqrt(kCornerGrip * 12 / turn);
        wanted = std::min(wanted, std::sqrt(corner * corner + 2 * kPlannedBrake * d));
    }
    // Turning round (the aim point behind the bus): at a crawl, on full lock, so the
    // bus swings out no further than its turning circle.
    if (dot(to.normalized(), forward) < -0.2f) wanted = std::min(wanted, kTurnRoundSpeed);
    if (stop_at_end && !line.closed()) {
        float left = line.length() - line.project(bus.position());
        wanted = std::min(wanted, std::sqrt(std::max(0.0f, 2 * kStopBrake * (left - 0.5f))));
    }

    DriveCommand c;
    c.steer = limit > 0 ? std::clamp(angle / limit, -1.0f, 1.0f) : 0;
    float error = wanted - speed;
    if (error > 0)
        c.throttle = std::clamp(error / 2, 0.0f, 1.0f);
    else if (error < -1.5f || (wanted < 0.3f && speed > 0.05f))
        c.brake = std::clamp(-error / 5, 0.3f, 1.0f);
    return c;
}

// --- AiVehicleController ---------------------------------------------------------------------

void AiVehicleController::on_start() {
    if (WaypointPath* p = path.get())
        line_ = p->line();
    else
        logging::warn(object().path(), ": AiVehicleController has no path to drive");
}

DriveCommand AiVehicleController::command(VehicleController& vehicle) {
    return follow_line(line_, vehicle, max_speed, lane_offset, !line_.closed());
}

void AiVehicleController::reflect(ClassBuilder<AiVehicleController>& c) {
    c.field("path", &AiVehicleController::path)
        .field("max_speed", &AiVehicleController::max_speed)
        .field("lane_offset", &AiVehicleController::lane_offset);
}

// --- RoadGraph -------------------------------------------------------------------------------

CompRef<RoadGraph> RoadGraph::instance;

void RoadLink::reflect(RecordBuilder<RoadLink>& r) {
    r.field("from", &RoadLink::from)
        .field("to", &RoadLink::to)
        .field("one_way", &RoadLink::one_way);
}

void RoadGraph::on_activate() {
    instance = this;
    for (auto& l : links)
        if (l.from < 0 || l.to < 0 || static_cast<size_t>(l.from) >= nodes.size() ||
            static_cast<size_t>(l.to) >= nodes.size())
            logging::error(object().path(), ": RoadGraph link ", l.from, " -> ", l.to,
                           " names a node it does not have (", nodes.size(), " nodes); ignored");
}

namespace {

struct Projection {
    size_t link = 0;
    float t = 0;  // 0 at `from`, 1 at `to`
    Vec3 point;
    float distance = std::numeric_limits<float>::max();
};

}  // namespace

std::vector<Vec3> RoadGraph::route(const Vec3& from, const Vec3& forward, const Vec3& to) const {
    const size_t n = nodes.size();
    std::vector<Vec3> world(n);
    for (size_t i = 0; i < n; ++i) world[i] = object().transform_point(nodes[i]);
    std::vector<const RoadLink*> usable;
    for (auto& l : links)
        if (l.from >= 0 && l.to >= 0 && static_cast<size_t>(l.from) < n &&
            static_cast<size_t>(l.to) < n && l.from != l.to)
            usable.push_back(&l);
    if (usable.empty()) return {};

    auto nearest = [&](const Vec3& p) {
        Projection best;
        for (size_t i = 0; i < usable.size(); ++i) {
            Vec3 a = world[static_cast<size_t>(usable[i]->from)];
            Vec3 b = world[static_cast<size_t>(usable[i]->to)];
            Vec3 ab{b.x - a.x, 0, b.z - a.z}, ap{p.x - a.x, 0, p.z - a.z};
            float len2 = dot(ab, ab);
            float t = len2 > 0 ? std::clamp(dot(ap, ab) / len2, 0.0f, 1.0f) : 0;
            Vec3 q = a + (b - a) * t;
            float d = distance(Vec3{p.x, 0, p.z}, Vec3{q.x, 0, q.z});
            if (d < best.distance) best = {i, t, q, d};
        }
        return best;
    };
    Projection start = nearest(from), goal = nearest(to);
    Vec3 heading = flat(forward);
    constexpr float kTurnBack = 60;  // metres a U-turn is worth avoiding

    // Dijkstra from the two ends of the start link.
    constexpr float kNone = std::numeric_limits<float>::max();
    std::vector<float> cost(n, kNone);
    std::vector<int> prev(n, -1);
    const RoadLink& sl = *usable[start.link];
    auto seed = [&](int node, int other) {
        Vec3 dir = flat(world[static_cast<size_t>(node)] - world[static_cast<size_t>(other)]);
        float c = distance(from, world[static_cast<size_t>(node)]) +
                  (dot(dir, heading) < 0 ? kTurnBack : 0);
        cost[static_cast<size_t>(node)] = std::min(cost[static_cast<size_t>(node)], c);
    };
    seed(sl.to, sl.from);
    if (!sl.one_way) seed(sl.from, sl.to);
    std::vector<bool> done(n, false);
    for (size_t round = 0; round < n; ++round) {
        size_t u = n;
        for (size_t i = 0; i < n; ++i)
            if (!done[i] && cost[i] < kNone && (u == n || cost[i] < cost[u])) u = i;
        if (u == n) break;
        done[u] = true;
        for (const RoadLink* l : usable) {
            auto relax = [&](int a, int b) {
                if (static_cast<size_t>(a) != u) return;
                float c = cost[u] + distance(world[u], world[static_cast<size_t>(b)]);
                if (c < cost[static_cast<size_t>(b)]) {
                    cost[static_cast<size_t>(b)] = c;
                    prev[static_cast<size_t>(b)] = static_cast<int>(u);
                }
            };
            relax(l->from, l->to);
            if (!l->one_way) relax(l->to, l->from);
        }
    }

    // The goal is reached from an end of its link, driving along it.
    const RoadLink& gl = *usable[goal.link];
    float best = kNone;
    int last = -1;
    auto finish = [&](int node) {
        float c = cost[static_cast<size_t>(node)];
        if (c == kNone) return;
        c += distance(world[static_cast<size_t>(node)], goal.point);
        if (c < best) {
            best = c;
            last = node;
        }
    };
    finish(gl.from);
    if (!gl.one_way) finish(gl.to);
    std::vector<Vec3> out;
    if (start.link == goal.link) {
        // Already on the goal's link: straight there when it lies ahead the way the link runs.
        Vec3 along = flat(goal.point - start.point);
        bool allowed = goal.t > start.t || !sl.one_way;
        if (allowed && dot(along, heading) >= 0 && distance(from, goal.point) <= best) last = -2;
    }
    if (last == -1) return {};
    if (last >= 0) {
        for (int k = last; k >= 0; k = prev[static_cast<size_t>(k)])
            out.push_back(world[static_cast<size_t>(k)]);
        std::reverse(out.begin(), out.end());
    }
    out.push_back(goal.point);
    if (distance(goal.point, to) > 0.5f) out.push_back(to);
    return out;
}

void RoadGraph::reflect(ClassBuilder<RoadGraph>& c) {
    c.global("instance", &RoadGraph::instance)
        .field("nodes", &RoadGraph::nodes)
        .field("links", &RoadGraph::links);
}

// --- Autopilot -------------------------------------------------------------------------------

const char* Autopilot::state_name() const {
    switch (state_) {
        case State::off:
            return "off";
        case State::driving:
            return "driving";
        case State::arrived:
            return "arrived";
        case State::failed:
            return "failed";
    }
    return "off";
}

bool Autopilot::drive_to(Object& target, std::function<void(bool)> done) {
    target_ = ObjRef(&target);
    done_ = std::move(done);
    PhysicsWorld* world = PhysicsWorld::find(Engine::current());
    if (!world || !world->trigger_center(target, goal_)) goal_ = target.position();
    RoadGraph* graph = RoadGraph::instance.get();
    std::vector<Vec3> points;
    if (graph && graph->object().active_in_hierarchy())
        points = graph->route(object().position(), object().rotation().forward(), goal_);
    if (points.empty()) {
        logging::error("Autopilot: no road leads from ", object().path(), " to ", target.path(),
                       graph ? "" : " (the scene has no RoadGraph)");
        state_ = State::failed;
        if (auto d = std::exchange(done_, nullptr)) d(false);
        return false;
    }
    points.insert(points.begin(), object().position());
    line_ = Polyline(std::move(points), false);
    state_ = State::driving;
    return true;
}

void Autopilot::stop() {
    state_ = State::off;
    done_ = nullptr;
}

DriveCommand Autopilot::command(VehicleController& vehicle) {
    constexpr DriveCommand hold{0, 0, 1};
    if (state_ == State::arrived) return hold;
    Object* target = target_.get();
    if (!target) {
        logging::warn("Autopilot: the target is gone");
        state_ = State::failed;
        if (auto d = std::exchange(done_, nullptr)) d(false);
        return {};
    }
    PhysicsWorld* world = PhysicsWorld::find(Engine::current());
    Vec3 centre;
    bool has_trigger = world && world->trigger_center(*target, centre);
    float left = line_.length() - line_.project(object().position());
    bool there = has_trigger ? world->in_trigger(*target, object()) &&
                                   (left < 1 || std::fabs(vehicle.speed_kmh) < 0.5f)
                             : distance(object().position(), goal_) <= arrive_radius;
    if (!there) return follow_line(line_, vehicle, cruise_speed, 0, true);
    if (std::fabs(vehicle.speed_kmh) < 0.5f) {
        state_ = State::arrived;
        if (auto d = std::exchange(done_, nullptr)) d(true);
    }
    return hold;
}

void Autopilot::reflect(ClassBuilder<Autopilot>& c) {
    c.field("cruise_speed", &Autopilot::cruise_speed)
        .field("arrive_radius", &Autopilot::arrive_radius)
        .op("stop", &Autopilot::stop);
}

}  // namespace engine
