// Script command that plays the current level to its end through the real controls:
//
//   autopilot play [SECONDS]   presses the start panel's play button if it is shown, then drives
//                              the player's bus to each place the level asks for in turn,
//                              waiting while the bus is frozen (a stop's sequence), until the
//                              success panel shows. Fails when the failure panel shows, when no
//                              road leads on, or after SECONDS of game time (default 900).
//
//   autopilot keys [SECONDS]   drives a level under way as a person at the keyboard would, to
//                              show that one can: its only outputs are the driving keys, held
//                              and let go (the keyboard's own path: binding table, reader,
//                              DriveInput), and its only inputs are what the driving panel
//                              shows: the marker's place on the screen and its arrow, the
//                              distance under it and the speedometer. Fails like play.
//
// What "the next place" is depends on the mode: career and snow serve their open stop point,
// parking drives into the level's bay, the race to its finish.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "Script.h"
#include "Selector.h"
#include "career/GameStarter.h"
#include "career/LevelHandle.h"
#include "career/LevelInterface.h"
#include "career/Timer.h"
#include "career/passangercontroller.h"
#include "core/Modes.h"
#include "hud/BusRecovery.h"
#include "hud/RouteGuide.h"
#include "parking/Parklevels.h"
#include "platform/input/HeldKeys.h"
#include "platform/path/Path.h"
#include "platform/physics/Physics.h"
#include "platform/ui/Ui.h"
#include "platform/vehicle/Vehicle.h"
#include "racing/FinishTrigger.h"
#include "racing/RacingMode.h"

using namespace engine;

namespace {

constexpr double kDefaultLimit = 900;

// The object the bus should drive to now, or nullptr while there is none (between stops, while
// a sequence runs).
using NextGoal = std::function<Object*()>;

Object* open_stop() {
    LevelHandle* route = LevelHandle::instance.get();
    if (!route) return nullptr;
    passangercontroller* stop = route->stop(route->counter);
    if (!stop) return nullptr;
    Object& o = stop->object();
    return o.active_in_hierarchy() ? &o : nullptr;
}

// The object below `level` that carries a T, looked for again only when the level or the shape of
// its scene changes (objects placed, moved to another parent or destroyed, components added).
struct KeptFind {
    const Object* level = nullptr;
    unsigned long long shape = 0;
    bool valid = false;
    ObjRef found;
};

template <typename T>
Object* kept_in_children(Object& level, KeptFind& kept) {
    const Scene* scene = level.scene();
    const unsigned long long shape = scene ? scene->shape_version() : 0;
    if (!scene || !kept.valid || kept.level != &level || kept.shape != shape) {
        T* t = level.get_component_in_children<T>();
        kept = {&level, shape, scene != nullptr, ObjRef(t ? &t->object() : nullptr)};
    }
    return kept.found.get();
}

// The race's finish volume, once the race level is placed.
Object* race_finish(KeptFind& kept) {
    RacingMode* race = RacingMode::instance.get();
    Object* level = race ? race->temp_level.get() : nullptr;
    return level ? kept_in_children<FinishTrigger>(*level, kept) : nullptr;
}

// The bay of the parking level in play; in a level that is backed into, the place past the bay
// where the bus stops first ("PullUp", with the line backwards beside it as "ReverseWay").
Object* parking_bay(KeptFind& kept) {
    GameStarter* starter = GameStarter::instance.get();
    Object* level = starter ? starter->temp_level.get() : nullptr;
    if (!level) return nullptr;
    if (Object* pull_up = level->find_child("PullUp")) return pull_up;
    return kept_in_children<Parklevels>(*level, kept);
}

// The line to back along from a goal, if the goal is a place to back from.
const WaypointPath* backing_line(Object& goal) {
    Object* level = goal.parent();
    Object* way = level && goal.name() == "PullUp" ? level->find_child("ReverseWay") : nullptr;
    return way ? way->get_component<WaypointPath>() : nullptr;
}

// The controls that back the bus's rear axle along a line at walking pace: pure pursuit with the
// axle leading, which steers the same way as forwards (a right lock swings the rear right).
DriveCommand backing_controls(const Polyline& line, VehicleController& vehicle) {
    constexpr float kDegrees = 180.0f / 3.14159265f;
    constexpr float kPace = 7;  // km/h backwards
    Object& bus = vehicle.object();
    Vec3 forward = bus.rotation().forward();
    forward.y = 0;
    forward = forward.normalized();
    Vec3 right{forward.z, 0, -forward.x};
    Vec3 rear = bus.position() + forward * vehicle.rear_axle();
    float s = line.project(rear);
    constexpr float kAhead = 7;
    float at = s + kAhead;
    Vec3 target = at <= line.length() ? line.at(at)
                                      : line.at(line.length()) +
                                            line.direction(line.length()) * (at - line.length());
    Vec3 to = target - rear;
    to.y = 0;
    float reach = std::max(to.length(), 1.0f);
    float side = dot(to, right) / reach;
    float angle = std::atan(2 * vehicle.wheelbase() * side / reach) * kDegrees;
    float limit = vehicle.steer_limit(vehicle.speed_kmh);
    DriveCommand c;
    c.steer = limit > 0 ? std::clamp(angle / limit, -1.0f, 1.0f) : 0;
    c.throttle = vehicle.speed_kmh > -kPace ? -0.45f : 0;
    return c;
}

// The goal of the modes whose levels have no stops; the modes with stops serve the open stop.
struct ModeGoal {
    int mode;
    Object* (*goal)(KeptFind&);
};
constexpr ModeGoal kModeGoals[] = {{modes::kRace, race_finish}, {modes::kParking, parking_bay}};

NextGoal goal_of_mode(int mode) {
    const modes::Mode* row = modes::find(mode);
    if (!row) return {};
    if (row->has_stops) return open_stop;
    for (const ModeGoal& g : kModeGoals)
        if (g.mode == row->number)
            return [goal = g.goal, kept = KeptFind{}]() mutable { return goal(kept); };
    return {};
}

// Whether the level has ended, won or not, read off the success and failure panels of the mode's
// interface, whose fields are read by their names, since the race interface is not of the driving
// family. The class, its published instance's slot and the two fields are looked up once; the
// instance and the panels it names are read afresh on every check.
class LevelEnd {
  public:
    explicit LevelEnd(int mode) : mode_(mode) {
        const modes::Mode* row = modes::find(mode);
        const ClassInfo* info = row ? Registry::global().find(row->interface_class) : nullptr;
        if (!info) return;
        // The slot the class publishes its instance in, as ClassInfo::published_instance finds it.
        for (const char* slot : {"instance", "Instance"})
            if (const StaticField* s = info->find_static(slot);
                s && s->type->kind() == Kind::component_ref) {
                instance_ = s;
                break;
            }
        success_ = info->fields.find("level_success");
        failure_ = info->fields.find("fail_panel");
    }

    // Whether the level has ended, won or not (`error` says why not, or that the scene has no
    // level).
    bool ended(std::string& error) const {
        Component* gui = instance_ ? instance_->type->component(instance_->value) : nullptr;
        if (!gui || !component_cast<LevelInterface>(gui)) {
            error = "no level interface of mode " + std::to_string(mode_) + " in this scene";
            return true;
        }
        if (shown(gui, success_)) return true;
        if (!shown(gui, failure_)) return false;
        error = "the level was failed";
        Timer* timer = Timer::instance.get();
        if (timer && timer->time_up_reported) error += " (the countdown ran out)";
        return true;
    }

  private:
    static bool shown(Component* gui, const FieldInfo* field) {
        if (!field) return false;
        Object* o = field->type->object(field->access(gui));
        return o && o->active_in_hierarchy();
    }
    int mode_;
    const StaticField* instance_ = nullptr;
    const FieldInfo* success_ = nullptr;
    const FieldInfo* failure_ = nullptr;
};

bool shown(const ObjRef& o) {
    Object* p = o.get();
    return p && p->active_in_hierarchy();
}

// The pressable button under `root` bound to `op`, or nullptr.
Button* button_bound_to(Object& root, const std::string& op) {
    if (auto* b = root.get_component<Button>()) {
        for (const Binding& binding : b->on_click)
            if (binding.op == op && root.active_in_hierarchy() && b->pressable()) return b;
    }
    for (const auto& child : root.children())
        if (Button* b = button_bound_to(*child, op)) return b;
    return nullptr;
}

std::string number_text(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

// One run of the command: called after every frame until the level ends.
class LevelPlayer {
  public:
    LevelPlayer(int mode, NextGoal goal) : end_(mode), goal_(std::move(goal)) {}

    // True once the level has ended, won or not (`error` says why not).
    bool step(std::string& error) {
        if (end_.ended(error)) return true;
        GameStarter* starter = GameStarter::instance.get();
        if (starter && shown(starter->start_panel)) {
            Button* play = button_bound_to(*starter->start_panel.get(), "callPanelShow");
            if (!play) {
                error = "the start panel has no play button";
                return true;
            }
            play->click();
            return false;
        }
        auto& held = VehicleController::held_input(engine::engine());
        // Kept between frames: looking the bus up by tag walks the whole scene.
        Object* bus = bus_.get();
        if (!bus || !bus->active_in_hierarchy() || bus->tag() != "Player") {
            bus = engine::engine().find_with_tag("Player");
            bus_ = ObjRef(bus);
        }
        if (bus && bus != parts_.of.get()) parts_ = {ObjRef(bus)};
        Rigidbody* body = bus ? parts_.get(parts_.body) : nullptr;
        if (!bus || (body && body->is_kinematic)) {
            held.reset();
            moving_at_ = engine::engine().time();
            return false;
        }
        auto* vehicle = parts_.get(parts_.vehicle);
        if (!backing_.empty()) {
            if (vehicle) held = backing_controls(backing_, *vehicle);
            return false;
        }
        Object* target = goal_();
        if (!target) return false;
        auto* pilot = parts_.get(parts_.pilot);
        if (!pilot) pilot = parts_.pilot = bus->add_component<Autopilot>();
        // Stuck against something solid (thrown there by a crash, say): the player's way out,
        // the reset, then a fresh plan from the road.
        double now = engine::engine().time();
        if (pilot->state() != Autopilot::State::driving || !vehicle ||
            std::fabs(vehicle->speed_kmh) > kStuckSpeedKmh)
            moving_at_ = now;
        else if (now - moving_at_ > kStuckSeconds) {
            BusRecovery::reset_player_bus();
            pilot->stop();
            target_ = nullptr;
            moving_at_ = now;
            return false;
        }
        if (target == target_.get() && pilot->engaged()) {
            // Stopped where the level is backed into from: hand over to the backing controls.
            const WaypointPath* way = backing_line(*target);
            if (way && pilot->state() == Autopilot::State::arrived) {
                pilot->stop();
                backing_ = way->line();
            }
            return false;
        }
        target_ = target;
        if (!pilot->drive_to(*target)) {
            error = "no road leads from " + bus->path() + " to " + target->path();
            return true;
        }
        return false;
    }

  private:
    // The bus's parts the player asks for every frame, found once a bus: components are only
    // ever added, and go with their object (one not there yet is looked for again).
    struct BusParts {
        ObjRef of;
        Rigidbody* body = nullptr;
        VehicleController* vehicle = nullptr;
        Autopilot* pilot = nullptr;
        template <typename T>
        T* get(T*& part) {
            if (!part) part = of.get()->get_component<T>();
            return part;
        }
    };
    LevelEnd end_;
    NextGoal goal_;
    ObjRef target_;
    ObjRef bus_;
    BusParts parts_;
    Polyline backing_;
    double moving_at_ = 0;  // when the bus last moved while the autopilot drove it
    static constexpr double kStuckSeconds = 6;
    static constexpr float kStuckSpeedKmh = 1;
};

// --- The keys driver -----------------------------------------------------------------------

// What a person reads off the driving panel.
struct PanelReading {
    bool marker = false;  // the guide's marker is shown
    float x = 0, y = 0;   // its place, shares of the screen from the bottom left
    std::string arrow;    // the arrow it shows
    float distance = 0;   // metres, from the label under it
    float speed = 0;      // km/h, from the speedometer (no sign)
};

// The number at the start of a label ("92 m", "1.2 km", "16 km/h"), in metres for "km".
float label_number(const engine::Text* t) {
    if (!t) return 0;
    char* end = nullptr;
    float v = std::strtof(t->text.c_str(), &end);
    if (end == t->text.c_str()) return 0;
    return std::string(end).find("km") == 1 && t->text.find("km/h") == std::string::npos ? v * 1000
                                                                                         : v;
}

RouteGuide* route_guide() {
    Selected s = select(engine::engine(), "RouteGuide");
    return dynamic_cast<RouteGuide*>(s.as_component());
}

PanelReading read_panel(RouteGuide& guide) {
    PanelReading r;
    r.speed = label_number(guide.speed_txt.get());
    Object* mark = guide.marker.get();
    if (!mark || !mark->active_in_hierarchy()) return r;
    auto* rect = mark->get_component<UiRect>();
    if (!rect) return r;
    r.marker = true;
    r.x = rect->anchor_min.x;
    r.y = rect->anchor_min.y;
    if (const engine::Text* a = guide.arrow_txt.get()) r.arrow = a->text;
    r.distance = label_number(guide.distance_txt.get());
    return r;
}

// The rule: steer toward the marker (tapping the keys more the further it is off the middle,
// holding them when it stands at a side edge or behind), drive at a speed that falls as the
// distance does, brake when too fast (with W when braking with S speeds the bus up: it is rolling
// backward), and let go of everything while the bus stands at a stop.
// Stuck for a while (against a wall, say) it presses R, the reset key, as a person would.
class KeysDriver {
  public:
    bool step(std::string& error) {
        if (end_.ended(error)) {
            if (RouteGuide* guide = route_guide(); guide && !error.empty()) {
                int done = guide->stops_done;
                error += ", " + std::to_string(done) + (done == 1 ? " stop" : " stops") + " done";
            }
            return true;
        }
        GameStarter* starter = GameStarter::instance.get();
        if (starter && shown(starter->start_panel)) {
            error = "the start panel is shown: press its play button first";
            return true;
        }
        RouteGuide* guide = route_guide();
        if (!guide) {
            error = "the driving panel has no guide to follow";
            return true;
        }
        HeldKeys& keys = HeldKeys::of(engine::engine());
        keys.release("R");
        ++frame_;
        PanelReading panel = read_panel(*guide);
        if (!panel.marker) {
            // Between stops, or passengers walking: wait with the keys let go.
            keys.release_all();
            still_since_ = frame_;
            return false;
        }
        if (panel.speed > 1.5f) still_since_ = frame_;
        if (frame_ - still_since_ > kStuckFrames) {
            keys.release_all();
            keys.press("R");
            still_since_ = frame_;
            return false;
        }

        // Steering.
        const bool behind = panel.arrow == kArrowDown && panel.y < kBottomEdge;
        const float off = panel.x * 2 - 1;  // -1 left edge .. 1 right edge
        float steer = 0;
        if (panel.arrow == kArrowLeft)
            steer = -1;
        else if (panel.arrow == kArrowRight)
            steer = 1;
        else if (behind)
            steer = off < 0 ? -1 : 1;
        else if (std::fabs(off) > kDeadBand)
            steer = std::clamp(off * kSteerGain, -1.0f, 1.0f);
        // A tap pattern: of each few frames, the key is held for a share as large as the steer.
        const int held_frames = static_cast<int>(std::lround(std::fabs(steer) * kTapFrames));
        const bool tap = frame_ % kTapFrames < held_frames;
        set(keys, "A", tap && steer < 0);
        set(keys, "D", tap && steer > 0);

        // Speed.
        float target = panel.distance > 35 ? kCruiseKmh : kNearKmh;
        if (std::fabs(steer) > 0.6f) target = kNearKmh;  // round a corner
        // S brakes only while the bus rolls forward: knocked back by a car, the bus rolls
        // backward, and S then drives it on in reverse. A driver who brakes and feels the bus
        // speed up takes the foot off and presses W instead, until the bus stands.
        const bool braking = panel.speed > target + 5;
        if (braking && !rolling_back_) {
            if (brake_frames_++ == 0) brake_from_ = panel.speed;
            if (brake_frames_ > kBrakeCheckFrames && panel.speed > brake_from_ + 2)
                rolling_back_ = true;
        } else {
            brake_frames_ = 0;
        }
        if (rolling_back_ && panel.speed < 2) rolling_back_ = false;
        set(keys, "W", rolling_back_ || panel.speed < target - 1);
        set(keys, "S", braking && !rolling_back_);
        return false;
    }

    explicit KeysDriver(int mode) : end_(mode) {}

  private:
    static void set(HeldKeys& keys, const char* key, bool down) {
        if (down)
            keys.press(key);
        else
            keys.release(key);
    }
    static constexpr const char* kArrowDown = "\xE2\x96\xBC";
    static constexpr const char* kArrowLeft = "\xE2\x97\x80";
    static constexpr const char* kArrowRight = "\xE2\x96\xB6";
    static constexpr float kBottomEdge = 0.1f;  // the marker at the bottom edge: behind the bus
    static constexpr float kDeadBand = 0.03f;
    static constexpr float kSteerGain = 2.5f;
    static constexpr int kTapFrames = 8;
    static constexpr float kCruiseKmh = 32;
    static constexpr float kNearKmh = 12;
    static constexpr long kStuckFrames = 6 * 60;
    static constexpr int kBrakeCheckFrames = 20;
    LevelEnd end_;
    long frame_ = 0;
    long still_since_ = 0;
    int brake_frames_ = 0;       // frames S has been held for
    float brake_from_ = 0;       // the speed when it was pressed
    bool rolling_back_ = false;  // the bus rolls backward: W brakes it
};

// Reads `autopilot WHAT [SECONDS]`'s limit, runs `step` after every frame until it says the level
// has ended, lets go of the controls and reports: the script's error, empty on a win.
std::string play_until_end(ScriptRunner& runner, ScriptArgs& args, const std::string& command,
                           const std::function<bool(std::string&)>& step,
                           const std::function<void()>& let_go) {
    double limit = kDefaultLimit;
    if (auto t = args.next()) {
        char* end = nullptr;
        limit = std::strtod(t->text.c_str(), &end);
        if (end != t->text.c_str() + t->text.size() || !std::isfinite(limit) || limit <= 0)
            return command + " [SECONDS]: the seconds must be a positive number";
        if (std::string bad = ScriptRunner::check_seconds(command, limit); !bad.empty()) return bad;
    }
    std::string error;
    double start = runner.game().engine().time();
    bool ended = runner.run_until(limit, [&] { return step(error); });
    let_go();
    if (!error.empty()) return command + ": " + error;
    if (!ended) return command + ": the level did not end within " + number_text(limit) + " s";
    runner.out() << command << ": won after " << number_text(runner.game().engine().time() - start)
                 << " s\n";
    return "";
}

}  // namespace

std::string autopilot_keys(ScriptRunner& runner, ScriptArgs& args) {
    KeysDriver driver(saved_mode());
    return play_until_end(
        runner, args, "autopilot keys", [&](std::string& error) { return driver.step(error); },
        [&] { HeldKeys::of(runner.game().engine()).release_all(); });
}

// `autopilot play` shares its first word with the vehicle package's `autopilot to` and
// `autopilot off`, so the vehicle command hands "play" over to this function.
std::string autopilot_play(ScriptRunner& runner, ScriptArgs& args) {
    int mode = saved_mode();
    NextGoal goal = goal_of_mode(mode);
    if (!goal) return "autopilot play: mode " + std::to_string(mode) + " has no level to play";
    LevelPlayer player(mode, std::move(goal));
    return play_until_end(
        runner, args, "autopilot play", [&](std::string& error) { return player.step(error); },
        [&] { VehicleController::held_input(runner.game().engine()).reset(); });
}
