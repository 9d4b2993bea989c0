#pragma once
// The buses: VehicleController (Bullet's raycast vehicle, tuned like a city bus), the on-screen
// control scheme, the AI driver, and the autopilot with the road graph it plans on.
//
// Who drives a VehicleController, checked every physics step:
//   1. an AiVehicleController on the same object: its commands while it is enabled, nothing at
//      all while it is disabled;
//   2. else an engaged Autopilot on the same object;
//   3. else the held input of a script (`drive`, `brake`), when one is held;
//   4. else the player: keyboard and gamepad (DriveInput) plus the on-screen scheme.
// A disabled VehicleController gives its bus no input; it rolls on until friction stops it.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/audio/Audio.h"
#include "platform/engine/Engine.h"
#include "platform/path/Path.h"

namespace engine {

class Rigidbody;

// One step's driving request. throttle -1..1 (negative brakes while rolling forward, then
// reverses), steer -1..1 (positive to the right), brake 0..1 (full brake, no throttle),
// hand_brake (holds the bus still; no throttle).
struct DriveCommand {
    static constexpr const char* record_name = "DriveCommand";
    float throttle = 0;
    float steer = 0;
    float brake = 0;
    bool hand_brake = false;
    static void reflect(RecordBuilder<DriveCommand>& r);
};

struct VehicleWheel {
    static constexpr const char* record_name = "VehicleWheel";
    Vec3 position;  // where the suspension is fixed, in the bus's space
    bool steered = false;
    bool driven = false;
    static void reflect(RecordBuilder<VehicleWheel>& r);
};

class VehicleController : public Component {
  public:
    // Handling (forces in newtons, per wheel).
    float max_speed_kmh = 80;
    float reverse_speed_kmh = 20;
    float engine_force = 12000;
    float brake_force = 20000;
    float hand_brake_force = 30000;  // on each wheel that does not steer, while it is on
    float rolling_resistance = 900;
    float max_steer_angle = 35;         // degrees, at a standstill
    float high_speed_steer_angle = 12;  // degrees, at top speed
    float steer_rate = 2;               // share of full lock per second
    float wheel_radius = 0.5f;
    float suspension_rest_length = 0.4f;
    float suspension_stiffness = 30;
    float suspension_compression = 4.4f;
    float suspension_relaxation = 5;
    float friction_slip = 1.2f;
    float roll_influence = 0.1f;
    std::vector<VehicleWheel> wheels;

    // Engine sound: pitch runs from min to max with the speed (and up to 30% of the way with the
    // throttle alone); the source's gain from min to max with the load (throttle or speed), and
    // is idle_volume while the bus stands without throttle. The source's own volume is left to
    // the player's sound level.
    CompRef<AudioSource> engine_audio;  // empty: the first source under "All Audio Sources"
    float min_volume = 1;
    float max_volume = 1;
    float min_pitch = 0.75f;
    float max_pitch = 1.75f;
    float idle_volume = 1;

    std::vector<ObjRef> low_beam_lights;
    std::vector<ObjRef> high_beam_lights;
    bool low_beam = false;
    bool high_beam = false;

    // Reverse: the gear goes in when the bus starts backing under its own power and out when it
    // drives forward again. While it is in, the reverse lights are shown and the beep repeats.
    std::vector<ObjRef> reverse_lights;
    CompRef<AudioSource> reverse_audio;  // a looping beep; empty: no beep
    bool reversing = false;

    // Readable state: signed speed along the bus (negative backwards) and the applied input.
    float speed_kmh = 0;
    DriveCommand applied;
    float steering = 0;       // where the wheels are, -1..1 of the lock; follows applied.steer
    bool hand_brake = false;  // the hand brake is on (applied.hand_brake, for scripts)
    // The hand brake has caught the bus at (nearly) rest and holds it where it stood: wheel
    // friction alone lets a heavy bus creep down a slope.
    bool held_still = false;

    void set_low_beam(bool on);
    void set_high_beam(bool on);
    // Largest steering angle at a speed, in degrees.
    float steer_limit(float speed_kmh_now) const;
    float wheelbase() const;
    // Rear axle position along the bus (its z), where the bus turns about.
    float rear_axle() const;

    // A script's input for the player's bus, while held (each engine holds its own).
    static std::optional<DriveCommand>& held_input(Engine& engine);

    void on_create() override;
    void on_start() override;
    void on_physics_step() override;
    void on_frame() override;
    void on_deactivate() override;

    static void reflect(ClassBuilder<VehicleController>& c);

  private:
    DriveCommand input();
    void update_sound();
    void switch_low_beam(int on) { set_low_beam(on != 0); }
    void switch_high_beam(int on) { set_high_beam(on != 0); }
    void show_reverse();
    void hold_still(Rigidbody& body, float speed);
    Vec3 hold_at_;          // where the hand brake holds the bus
    float turn_scale_ = 1;  // the player's steering sensitivity, while the player drives
};

// The on-screen controls. Package order of the schemes: touch buttons, tilt, steering wheel,
// joystick. The scheme is one setting for the whole game: from the moment it is set, the bus
// drives from that scheme (the keyboard and gamepad work beside it on desktop).
enum class ControlScheme { touch_buttons = 0, tilt = 1, steering_wheel = 2, joystick = 3 };

class MobileControlScheme : public Component {
  public:
    static CompRef<MobileControlScheme> instance;
    static std::int32_t scheme;  // a ControlScheme
    static void set_scheme(ControlScheme s);

    // Pedals, shown in every scheme but the joystick.
    ObjRef accelerate_button;
    ObjRef brake_button;       // brakes, then reverses
    ObjRef hand_brake_button;  // shown in every scheme
    // What each scheme shows.
    ObjRef steer_buttons;  // holds steer_left_button and steer_right_button
    ObjRef steer_left_button;
    ObjRef steer_right_button;
    ObjRef steering_wheel;
    ObjRef joystick;
    // How strongly the controls steer (the settings' values, applied as a level starts): the
    // on-screen wheel and joystick, and a gamepad's stick, are multiplied by
    // steering_sensitivity, tilt by tilt_sensitivity; the bus's wheels also turn away from
    // centre steering_sensitivity times as fast (keys and buttons included), and come back at
    // their own rate.
    float steering_sensitivity = 1;
    float tilt_sensitivity = 1;
    float wheel_max_angle = 270;     // degrees of the on-screen wheel for full lock
    float wheel_return_speed = 540;  // degrees per second once let go

    // What the controls ask for this frame (steering already scaled by the sensitivities).
    DriveCommand output;
    float wheel_angle = 0;  // degrees, positive clockwise

    void on_activate() override;
    void on_frame() override;

    static void reflect(ClassBuilder<MobileControlScheme>& c);

  private:
    void show_scheme();
    int shown_ = -1;
    int wheel_touch_ = -1;
    float wheel_last_ = 0;
    int stick_touch_ = -1;
};

// Drives a bus along a waypoint path (the centre of its lane), at most at max_speed, slowing
// before sharp turns.
class AiVehicleController : public Component {
  public:
    CompRef<WaypointPath> path;
    float max_speed = 60;   // km/h
    float lane_offset = 0;  // metres to the right of the path's line

    DriveCommand command(VehicleController& vehicle);

    void on_start() override;
    static void reflect(ClassBuilder<AiVehicleController>& c);

  private:
    Polyline line_;
};

// Roads as the autopilot sees them: nodes (in the object's space) and the links between them.
struct RoadLink {
    static constexpr const char* record_name = "RoadLink";
    std::int32_t from = 0;
    std::int32_t to = 0;
    bool one_way = false;
    bool operator==(const RoadLink&) const = default;
    static void reflect(RecordBuilder<RoadLink>& r);
};

class RoadGraph : public Component {
  public:
    static CompRef<RoadGraph> instance;
    std::vector<Vec3> nodes;
    std::vector<RoadLink> links;

    // Points to drive through from `from` (heading `forward`) to `to`, ending at `to`; empty
    // when the graph has no way there.
    std::vector<Vec3> route(const Vec3& from, const Vec3& forward, const Vec3& to) const;
    // The same, into `out` (cleared first): a caller asking every frame keeps its buffer.
    void route(const Vec3& from, const Vec3& forward, const Vec3& to, std::vector<Vec3>& out) const;

    void on_activate() override;
    static void reflect(ClassBuilder<RoadGraph>& c);

  private:
    // The nodes in world space and the links to follow from each, worked out again only when
    // the nodes, the links or the graph's place (its object or an ancestor) change.
    struct Layout {
        std::vector<Vec3> nodes;               // as given, to tell a change
        std::vector<RoadLink> links;           // as given
        std::uint64_t place = 0;               // the object's world version they were placed at
        std::vector<Vec3> world;               // the nodes in world space
        std::vector<std::int32_t> usable;      // links naming two different nodes it has
        std::vector<std::int32_t> next_start;  // per node: its first entry in `next`
        std::vector<std::int32_t> next;        // nodes one link away, in link order
        std::vector<float> next_length;        // and how far each is
        // Per usable link: its start, its run to its end, that run on the ground and its
        // squared length.
        struct Span {
            Vec3 a, run, ground;
            float len2;
        };
        std::vector<Span> spans;
        bool valid = false;
        std::uint64_t generation = 0;  // counts the times it was worked out
    };
    const Layout& layout() const;
    void search(const Layout& l, const Vec3& from, const Vec3& forward, const Vec3& to,
                std::vector<Vec3>& out) const;
    mutable Layout layout_;
    // The last way found and what it was asked for: a bus standing still asks the same again.
    struct Asked {
        Vec3 from, forward, to;
        std::uint64_t generation = 0;
        bool valid = false;
        std::vector<Vec3> way;
    };
    mutable Asked last_;
    // Where the last goal asked for meets the graph (a goal mostly stays put while the bus drives).
    struct GoalOnGraph {
        Vec3 to;
        std::uint64_t generation = 0;
        bool valid = false;
        size_t link = 0;
        float t = 0;
        Vec3 point;
        float distance = 0;
    };
    mutable GoalOnGraph goal_;
    // Working space of the search, kept between calls.
    mutable std::vector<float> cost_;
    mutable std::vector<std::int32_t> prev_;
    mutable std::vector<char> done_;
    mutable std::vector<std::pair<float, std::int32_t>> open_;
};

// Takes a bus through its real controls to a target along the road graph, and stops it inside
// the target's trigger volume (within arrive_radius of the target when it has none).
class Autopilot : public Component {
  public:
    enum class State { off, driving, arrived, failed };

    float cruise_speed = 40;  // km/h
    float arrive_radius = 2;  // metres

    // Plans the route and starts driving; `done` runs once with true on arrival, or with false
    // at once when no route exists.
    bool drive_to(Object& target, std::function<void(bool arrived)> done = {});
    void stop();
    State state() const { return state_; }
    const char* state_name() const;
    bool engaged() const { return state_ == State::driving || state_ == State::arrived; }

    DriveCommand command(VehicleController& vehicle);

    static void reflect(ClassBuilder<Autopilot>& c);

  private:
    State state_ = State::off;
    ObjRef target_;
    Vec3 goal_;
    Polyline line_;
    std::function<void(bool)> done_;
};

// Shared by the AI and the autopilot: the controls that keep a bus on a line at a speed. With
// `stop_at_end` it comes to rest at the end of an open line.
DriveCommand follow_line(const Polyline& line, VehicleController& vehicle, float max_speed_kmh,
                         float lane_offset, bool stop_at_end);

}  // namespace engine

void register_vehicle_classes(engine::Registry& registry);
