// Driving by program: following a line (the AI and the autopilot), the road graph and the
// autopilot's plan.
#include <algorithm>
#include <cmath>
#include <cstring>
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
        float turn = line.turn(at, at + 12);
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

const RoadGraph::Layout& RoadGraph::layout() const {
    Layout& l = layout_;
    // Where the graph stands: its object's world version, read with its world pose fresh, tells
    // whether it or an ancestor moved, turned or was scaled since the nodes were placed.
    const Object& self = object();
    self.position();
    const std::uint64_t place = self.world_version();
    // Compared bit for bit: the same bits place the same graph (a link's padding that differs
    // only works the graph out again).
    auto same = [](const auto& a, const auto& b) {
        return a.size() == b.size() &&
               (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0);
    };
    if (l.valid && l.place == place && same(l.nodes, nodes) && same(l.links, links)) return l;
    l.place = place;
    l.nodes = nodes;
    l.links = links;
    const size_t n = nodes.size();
    l.world.resize(n);
    for (size_t i = 0; i < n; ++i) l.world[i] = object().transform_point(nodes[i]);
    l.usable.clear();
    for (size_t k = 0; k < links.size(); ++k) {
        const RoadLink& link = links[k];
        if (link.from >= 0 && link.to >= 0 && static_cast<size_t>(link.from) < n &&
            static_cast<size_t>(link.to) < n && link.from != link.to)
            l.usable.push_back(static_cast<std::int32_t>(k));
    }
    // For each node, the nodes a link leads to from it, in the order of the links.
    std::vector<std::int32_t> count(n + 1, 0);
    for (std::int32_t k : l.usable) {
        const RoadLink& link = links[static_cast<size_t>(k)];
        ++count[static_cast<size_t>(link.from)];
        if (!link.one_way) ++count[static_cast<size_t>(link.to)];
    }
    l.next_start.assign(n + 1, 0);
    for (size_t i = 0; i < n; ++i) l.next_start[i + 1] = l.next_start[i] + count[i];
    l.next.assign(static_cast<size_t>(l.next_start[n]), 0);
    std::vector<std::int32_t> fill(l.next_start.begin(), l.next_start.end() - 1);
    for (std::int32_t k : l.usable) {
        const RoadLink& link = links[static_cast<size_t>(k)];
        l.next[static_cast<size_t>(fill[static_cast<size_t>(link.from)]++)] = link.to;
        if (!link.one_way)
            l.next[static_cast<size_t>(fill[static_cast<size_t>(link.to)]++)] = link.from;
    }
    l.next_length.assign(l.next.size(), 0);
    for (size_t u = 0; u < n; ++u)
        for (std::int32_t k = l.next_start[u]; k < l.next_start[u + 1]; ++k)
            l.next_length[static_cast<size_t>(k)] =
                distance(l.world[u], l.world[static_cast<size_t>(l.next[static_cast<size_t>(k)])]);
    // Each usable link's run, for finding the link nearest to a point.
    l.spans.clear();
    for (std::int32_t k : l.usable) {
        const RoadLink& link = links[static_cast<size_t>(k)];
        const Vec3& a = l.world[static_cast<size_t>(link.from)];
        const Vec3& b = l.world[static_cast<size_t>(link.to)];
        const Vec3 ab{b.x - a.x, 0, b.z - a.z};
        l.spans.push_back({a, b - a, ab, dot(ab, ab)});
    }
    l.valid = true;
    ++l.generation;
    return l;
}

std::vector<Vec3> RoadGraph::route(const Vec3& from, const Vec3& forward, const Vec3& to) const {
    std::vector<Vec3> out;
    route(from, forward, to, out);
    return out;
}

void RoadGraph::route(const Vec3& from, const Vec3& forward, const Vec3& to,
                      std::vector<Vec3>& out) const {
    const Layout& l = layout();
    auto same = [](const Vec3& a, const Vec3& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    if (last_.valid && last_.generation == l.generation && same(last_.from, from) &&
        same(last_.forward, forward) && same(last_.to, to)) {
        out = last_.way;
        return;
    }
    search(l, from, forward, to, out);
    last_.from = from;
    last_.forward = forward;
    last_.to = to;
    last_.generation = l.generation;
    last_.way = out;
    last_.valid = true;
}

void RoadGraph::search(const Layout& l, const Vec3& from, const Vec3& forward, const Vec3& to,
                       std::vector<Vec3>& out) const {
    out.clear();
    const size_t n = l.world.size();
    const std::vector<Vec3>& world = l.world;
    if (l.usable.empty()) return;
    auto link_of = [&](size_t i) -> const RoadLink& {
        return links[static_cast<size_t>(l.usable[i])];
    };

    auto nearest = [&](const Vec3& p) {
        Projection best;
        // The square of the best distance: a link no nearer by it cannot be nearer by its root,
        // so its root is taken only for links that may be.
        float best2 = std::numeric_limits<float>::infinity();
        for (size_t i = 0; i < l.spans.size(); ++i) {
            const Layout::Span& span = l.spans[i];
            const Vec3& a = span.a;
            const Vec3 ap{p.x - a.x, 0, p.z - a.z};
            const float len2 = span.len2;
            float t = len2 > 0 ? std::clamp(dot(ap, span.ground) / len2, 0.0f, 1.0f) : 0;
            Vec3 q = a + span.run * t;
            const Vec3 off = Vec3{p.x, 0, p.z} - Vec3{q.x, 0, q.z};
            const float d2 = off.x * off.x + off.y * off.y + off.z * off.z;
            if (d2 >= best2) continue;
            float d = std::sqrt(d2);
            if (d < best.distance) {
                best = {i, t, q, d};
                best2 = d2;
            }
        }
        return best;
    };
    Projection start = nearest(from), goal;
    auto same = [](const Vec3& a, const Vec3& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    if (goal_.valid && goal_.generation == l.generation && same(goal_.to, to)) {
        goal = {goal_.link, goal_.t, goal_.point, goal_.distance};
    } else {
        goal = nearest(to);
        goal_ = {to, l.generation, true, goal.link, goal.t, goal.point, goal.distance};
    }
    Vec3 heading = flat(forward);
    constexpr float kTurnBack = 60;  // metres a U-turn is worth avoiding

    // Dijkstra from the two ends of the start link. Of the nodes reached and not yet settled,
    // the cheapest is settled next, the lowest-numbered among equals.
    constexpr float kNone = std::numeric_limits<float>::max();
    std::vector<float>& cost = cost_;
    std::vector<std::int32_t>& prev = prev_;
    std::vector<char>& done = done_;
    cost.assign(n, kNone);
    prev.assign(n, -1);
    done.assign(n, 0);
    const RoadLink& sl = link_of(start.link);
    auto seed = [&](int node, int other) {
        Vec3 dir = flat(world[static_cast<size_t>(node)] - world[static_cast<size_t>(other)]);
        float c = distance(from, world[static_cast<size_t>(node)]) +
                  (dot(dir, heading) < 0 ? kTurnBack : 0);
        cost[static_cast<size_t>(node)] = std::min(cost[static_cast<size_t>(node)], c);
    };
    seed(sl.to, sl.from);
    if (!sl.one_way) seed(sl.from, sl.to);
    // A min-heap of (cost, node); entries left behind by a cheaper cost are skipped.
    std::vector<std::pair<float, std::int32_t>>& open = open_;
    open.clear();
    auto later = [](const std::pair<float, std::int32_t>& a,
                    const std::pair<float, std::int32_t>& b) { return a > b; };
    auto push = [&](size_t node) {
        open.emplace_back(cost[node], static_cast<std::int32_t>(node));
        std::push_heap(open.begin(), open.end(), later);
    };
    push(static_cast<size_t>(sl.to));
    if (!sl.one_way && sl.from != sl.to) push(static_cast<size_t>(sl.from));
    // The way ends at an end of the goal's link. A settled node keeps its cost and the way to
    // it (no later node is cheaper, and no link is shorter than nothing): once the ends the goal
    // is reached from are settled, the rest of the graph cannot change the answer.
    const RoadLink& gl = link_of(goal.link);
    const size_t goal_from = static_cast<size_t>(gl.from), goal_to = static_cast<size_t>(gl.to);
    while (!open.empty()) {
        std::pop_heap(open.begin(), open.end(), later);
        auto [c_u, node] = open.back();
        open.pop_back();
        const size_t u = static_cast<size_t>(node);
        if (done[u] || c_u != cost[u]) continue;
        done[u] = 1;
        if (done[goal_from] && (gl.one_way || done[goal_to])) break;
        for (std::int32_t k = l.next_start[u]; k < l.next_start[u + 1]; ++k) {
            const size_t b = static_cast<size_t>(l.next[static_cast<size_t>(k)]);
            float c = cost[u] + l.next_length[static_cast<size_t>(k)];
            if (c < cost[b]) {
                cost[b] = c;
                prev[b] = static_cast<std::int32_t>(u);
                push(b);
            }
        }
    }

    // The goal is reached from an end of its link, driving along it.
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
    if (start.link == goal.link) {
        // Already on the goal's link: straight there when it lies ahead the way the link runs.
        Vec3 along = flat(goal.point - start.point);
        bool allowed = goal.t > start.t || !sl.one_way;
        if (allowed && dot(along, heading) >= 0 && distance(from, goal.point) <= best) last = -2;
    }
    if (last == -1) return;
    if (last >= 0) {
        for (int k = last; k >= 0; k = prev[static_cast<size_t>(k)])
            out.push_back(world[static_cast<size_t>(k)]);
        std::reverse(out.begin(), out.end());
    }
    out.push_back(goal.point);
    if (distance(goal.point, to) > 0.5f) out.push_back(to);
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
    // How much of the line is left is asked only inside the goal's volume.
    auto left = [&] { return line_.length() - line_.project(object().position()); };
    bool there = has_trigger ? world->in_trigger(*target, object()) &&
                                   (left() < 1 || std::fabs(vehicle.speed_kmh) < 0.5f)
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
