/*
 * Turns one driving request into steering, engine and brake values for Bullet's raycast vehicle,
 * and the resulting motion into engine sound, reverse lights and a beep. Each physics step
 * measures the speed, takes a command from a single source, clamps it, eases the wheels towards
 * the asked lock, chooses between drive and brake, and then sets every wheel. Frame updates work
 * from the state that step leaves behind, mainly speed_kmh, applied and reversing. The Bullet
 * vehicle is made on the first step that finds none, so the wheels and suspension values must be
 * in place by then. Deactivation clears the input state and leaves the wheels with rolling
 * resistance only.
 */
#include <algorithm>
#include <cmath>

#include "Vehicle.h"
#include "platform/input/DriveInput.h"
#include "platform/log/Log.h"
#include "platform/physics/PhysicsBullet.h"

namespace engine {

namespace {
// Radians per degree: the steering limits are kept in degrees, while Bullet takes radians.
constexpr float kDegrees = 3.14159265358979f / 180.0f;

// t is not clamped here, so callers keep it within 0..1.
float lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

// Full force up to 85% of the top speed, then less and less, none at the top speed.
float force_share(float speed, float top) {
    // A top speed of zero means no drive at all, and the division below never sees a zero.
    if (top <= 0) return 0;
    // With a top of 22.2 m/s (80 km/h), 20 m/s gives 2.2 / 3.33, about 0.67 of the force; 10 m/s
    // clamps to 1, and anything above the top to 0.
    return std::clamp((top - speed) / (0.15f * top), 0.0f, 1.0f);
}
}  // namespace

namespace {
// Kept as a system of the engine, which owns it. An empty command means no script is driving.
struct HeldInput : System {
    std::optional<DriveCommand> command;
};
}  // namespace

// Creates the holder on the first request, so the reference can be used at once: assign a command
// to take the bus over, reset it to give the bus back.
std::optional<DriveCommand>& VehicleController::held_input(Engine& engine) {
    if (auto* held = engine.find_system<HeldInput>()) return held->command;
    return engine.own_system(std::make_unique<HeldInput>()).command;
}

void DriveCommand::reflect(RecordBuilder<DriveCommand>& r) {
    r.field("throttle", &DriveCommand::throttle)
        .field("steer", &DriveCommand::steer)
        .field("brake", &DriveCommand::brake)
        .field("hand_brake", &DriveCommand::hand_brake);
}

void VehicleWheel::reflect(RecordBuilder<VehicleWheel>& r) {
    r.field("position", &VehicleWheel::position)
        .field("steered", &VehicleWheel::steered)
        .field("driven", &VehicleWheel::driven);
}

void VehicleController::on_create() {
    // A source that was already assigned is kept. If none is found the reference stays empty and
    // update_sound does nothing.
    if (!engine_audio) {
        if (Object* holder = object().find_child("All Audio Sources"))
            engine_audio = holder->get_component_in_children<AudioSource>();
        else
            logging::warn(object().path(), ": VehicleController finds no \"All Audio Sources\"");
    }
}

void VehicleController::on_start() {
    // Only a warning: without the body, on_physics_step returns early and the bus is never driven.
    if (!object().get_component<Rigidbody>())
        logging::warn(object().path(), ": VehicleController needs a Rigidbody on its object");
    // Applies the stored flags to the light objects, so both agree from the start.
    set_low_beam(low_beam);
    set_high_beam(high_beam);
}

void VehicleController::set_low_beam(bool on) {
    low_beam = on;
    for (auto& l : low_beam_lights)
        if (Object* o = l.get()) o->set_active(on);
}

void VehicleController::set_high_beam(bool on) {
    high_beam = on;
    for (auto& l : high_beam_lights)
        if (Object* o = l.get()) o->set_active(on);
}

// The lock narrows in a straight line with speed, the same backwards as forwards. With the
// defaults, 40 of 80 km/h gives t = 0.5 and 23.5 degrees; above the top speed it stays at 12.
float VehicleController::steer_limit(float speed_now) const {
    float t = max_speed_kmh > 0 ? std::clamp(std::fabs(speed_now) / max_speed_kmh, 0.0f, 1.0f) : 0;
    return lerp(max_steer_angle, high_speed_steer_angle, t);
}

float VehicleController::wheelbase() const {
    // Start values beyond any real position, so the first wheel replaces both.
    float front = -1e9f, rear = 1e9f;
    for (auto& w : wheels) {
        front = std::max(front, w.position.z);
        rear = std::min(rear, w.position.z);
    }
    // The floor of 0.5 keeps the result above zero when all wheels share one z; a bus without
    // wheels counts as 1.
    return wheels.empty() ? 1 : std::max(front - rear, 0.5f);
}

float VehicleController::rear_axle() const {
    float rear = 0;
    // Lets the first wheel replace the starting 0, which would otherwise win when every wheel has
    // a positive z. Without wheels the result is 0.
    bool any = false;
    for (auto& w : wheels)
        if (!any || w.position.z < rear) {
            rear = w.position.z;
            any = true;
        }
    return rear;
}

DriveCommand VehicleController::input() {
    // Reset first, so that the AI, the autopilot and a script turn the wheels at the plain
    // steer_rate.
    turn_scale_ = 1;
    if (auto* ai = object().get_component<AiVehicleController>())
        return ai->active_and_enabled() ? ai->command(*this) : DriveCommand{};
    if (auto* pilot = object().get_component<Autopilot>(); pilot && pilot->engaged())
        return pilot->command(*this);
    if (const auto& held = held_input(Engine::current())) return *held;
    const DriveInput& device = DriveInput::device();
    DriveCommand c{device.throttle, device.steer, device.brake, device.hand_brake};
    if (auto* scheme = MobileControlScheme::instance.get();
        scheme && scheme->active_and_enabled()) {
        // The floor keeps the steering step above zero: at a sensitivity of 0 the wheels could
        // never leave the centre.
        turn_scale_ = std::max(scheme->steering_sensitivity, 0.01f);
        // Only an analog stick is scaled here; keys keep their full value, and the scheme's output
        // already includes its sensitivity.
        if (device.steer_analog) c.steer *= scheme->steering_sensitivity;
        // Throttle and steering add up, so opposite requests cancel, while the stronger brake
        // wins. A sum such as 1 + 1 is cut back to 1 by on_physics_step.
        c.throttle += scheme->output.throttle;
        c.steer += scheme->output.steer;
        c.brake = std::max(c.brake, scheme->output.brake);
        c.hand_brake = c.hand_brake || scheme->output.hand_brake;
    }
    return c;
}

void VehicleController::on_physics_step() {
    auto* rb = object().get_component<Rigidbody>();
    PhysicsWorld* world = rb ? PhysicsWorld::find(Engine::current()) : nullptr;
    if (!world) return;
    btRaycastVehicle* v = BulletAccess::vehicle(*world, *rb);
    // Runs only when the body has no vehicle yet. Suspension, friction and wheel positions are
    // read here alone, so later edits to them do not reach an existing vehicle; the steered and
    // driven flags are read every step.
    if (!v) {
        v = BulletAccess::make_vehicle(*world, *rb);
        if (!v) return;
        btRaycastVehicle::btVehicleTuning t;
        t.m_suspensionStiffness = suspension_stiffness;
        t.m_suspensionCompression = suspension_compression;
        t.m_suspensionDamping = suspension_relaxation;
        t.m_frictionSlip = friction_slip;
        t.m_maxSuspensionForce = 1e7f;  // a loaded bus weighs far more than Bullet assumes
        // Bullet wants centimetres: a rest length of 0.4 m allows 40 cm of travel.
        t.m_maxSuspensionTravelCm = suspension_rest_length * 100;
        for (auto& w : wheels) {
            // Bullet numbers wheels in the order they are added, and the loop at the end of the
            // step relies on that index matching `wheels`.
            btWheelInfo& info = v->addWheel(btVector3(w.position.x, w.position.y, w.position.z),
                                            btVector3(0, -1, 0), btVector3(-1, 0, 0),
                                            suspension_rest_length, wheel_radius, t, w.steered);
            // Not part of the tuning struct, so it is set on each wheel after it is added.
            info.m_rollInfluence = roll_influence;
        }
        if (wheels.empty()) logging::warn(object().path(), ": VehicleController has no wheels");
    }

    Vec3 forward = object().rotation().forward();
    // Only motion along the bus counts; sliding sideways does not. Negative means rolling
    // backwards.
    float speed = dot(rb->velocity(), forward);  // m/s along the bus
    speed_kmh = speed * 3.6f;

    DriveCommand c = input();
    c.throttle = std::clamp(c.throttle, -1.0f, 1.0f);
    c.steer = std::clamp(c.steer, -1.0f, 1.0f);
    c.brake = std::clamp(c.brake, 0.0f, 1.0f);
    applied = c;
    hand_brake = c.hand_brake;

    // Away from centre at the player's sensitivity, back to it at the bus's own rate.
    bool away = std::fabs(c.steer) > std::fabs(steering) && c.steer * steering >= 0;
    // At a steer_rate of 2, centre to full lock takes half a second, or a quarter at a sensitivity
    // of 2. When the request is on the other side, the wheels first come back to centre at the
    // plain rate.
    float step = steer_rate * (away ? turn_scale_ : 1) * Engine::kPhysicsStep;
    // Limiting the difference lets the wheels land exactly on the request without overshooting.
    steering += std::clamp(c.steer - steering, -step, step);
    // Half lock at 40 km/h with the defaults is 0.5 * 23.5 = 11.75 degrees, about 0.205 radians.
    float angle = steering * steer_limit(speed_kmh) * kDegrees;

    float drive = 0, brake = rolling_resistance;
    float top = max_speed_kmh / 3.6f, reverse_top = reverse_speed_kmh / 3.6f;
    // The first match wins: hand brake, foot brake, then throttle. Under either brake, drive stays
    // 0.
    if (c.hand_brake) {
        // This may be 0; the wheel loop raises it to the rolling resistance again.
        brake = brake_force * c.brake;  // the foot brake still works beside it
    } else if (c.brake > 0) {
        brake = std::max(brake, brake_force * c.brake);
    } else if (c.throttle > 0) {
        if (speed < -0.5f)
            brake = brake_force * c.throttle;  // rolling back: stop first
        else
            drive = engine_force * c.throttle * force_share(speed, top);
    } else if (c.throttle < 0) {
        // Below 0.5 m/s forward the engine may already push back. The speed is negated so that
        // force_share sees backward motion as positive: 5 m/s back against a top of 5.56 leaves
        // about 0.67 of the force.
        if (speed > 0.5f)
            brake = brake_force * -c.throttle;  // rolling forward: brake, then reverse
        else
            drive = engine_force * c.throttle * force_share(-speed, reverse_top);
    }
    // With no drive the gear stays as it was, so coasting or braking while backing keeps the
    // reverse lights on.
    if (drive < 0) reversing = true;
    if (drive > 0) reversing = false;
    // Needs hand_brake from this step, set above.
    hold_still(*rb, speed);
    // The hand brake works the wheels that do not steer (the rear axle; every wheel of a bus
    // that steers them all).
    bool all_steer =
        std::all_of(wheels.begin(), wheels.end(), [](const VehicleWheel& w) { return w.steered; });
    // `wheels` can change after the vehicle was made, so the shorter of the two counts is used.
    for (int i = 0; i < v->getNumWheels() && i < static_cast<int>(wheels.size()); ++i) {
        const VehicleWheel& w = wheels[static_cast<size_t>(i)];
        v->setSteeringValue(w.steered ? angle : 0, i);
        v->applyEngineForce(w.driven ? drive : 0, i);
        float on_wheel = brake;
        if (c.hand_brake && (all_steer || !w.steered))
            on_wheel = std::max(std::max(on_wheel, rolling_resistance), hand_brake_force);
        // Floor for the wheels the hand brake leaves alone: with the foot off the pedal a steered
        // wheel gets 900 while a rear one gets 30000.
        on_wheel = std::max(on_wheel, rolling_resistance);
        // Bullet takes the brake as an impulse per step, and ignores it on a driving wheel.
        v->setBrake(w.driven && drive != 0 ? 0 : on_wheel * Engine::kPhysicsStep, i);
    }
}

void VehicleController::hold_still(Rigidbody& body, float speed) {
    constexpr float kCatchSpeed = 0.5f;  // m/s: slower than this, the hand brake holds
    if (!hand_brake) {
        held_still = false;
        return;
    }
    if (!held_still) {
        if (std::fabs(speed) >= kCatchSpeed) return;  // still slowing down on the brake
        // The place is taken once, at the catch, so small drifts are pulled back instead of
        // becoming the new place.
        held_still = true;
        hold_at_ = object().position();
    }
    // Put somewhere else (back on the road), it is held there.
    if (distance(hold_at_, object().position()) > 1) hold_at_ = object().position();
    // Pull back to where it was caught within a few steps; the wheels' suspension keeps the
    // vertical motion.
    Vec3 v = body.velocity();
    // Worked out afresh each step, this closes about a quarter of the remaining gap: 0.04 m
    // becomes 0.03, then 0.0225.
    Vec3 back = (hold_at_ - object().position()) / (4 * Engine::kPhysicsStep);
    body.set_velocity({back.x, v.y, back.z});
}

void VehicleController::on_deactivate() {
    applied = {};
    hand_brake = false;
    held_still = false;
    // Cleared before show_reverse, which then hides the lights and stops the beep.
    reversing = false;
    show_reverse();
    auto* rb = object().get_component<Rigidbody>();
    PhysicsWorld* world = rb ? PhysicsWorld::find(Engine::current()) : nullptr;
    btRaycastVehicle* v = world ? BulletAccess::vehicle(*world, *rb) : nullptr;
    if (!v) return;
    for (int i = 0; i < v->getNumWheels(); ++i) {
        // Bullet keeps the last force and brake set on a wheel, so a pressed throttle would
        // otherwise go on pushing the bus.
        v->applyEngineForce(0, i);
        v->setBrake(rolling_resistance * Engine::kPhysicsStep, i);
    }
}

void VehicleController::on_frame() {
    update_sound();
    show_reverse();
}

void VehicleController::show_reverse() {
    for (auto& l : reverse_lights)
        if (Object* o = l.get(); o && o->active_self() != reversing) o->set_active(reversing);
    AudioSource* beep = reverse_audio.get();
    // Lights are handled first, so they work without a beep source or with a disabled one.
    if (!beep || !beep->active_and_enabled()) return;
    if (reversing && !beep->is_playing()) beep->play();
    if (!reversing && beep->is_playing()) beep->stop();
}

void VehicleController::update_sound() {
    AudioSource* a = engine_audio.get();
    if (!a) return;
    float share =
        max_speed_kmh > 0 ? std::clamp(std::fabs(speed_kmh) / max_speed_kmh, 0.0f, 1.0f) : 0;
    // Full throttle at a standstill gives load 1, while coasting at half the top speed gives 0.5.
    // Pitch follows throttle less: with the defaults, revving at a stop reaches 0.75 + 0.3 = 1.05.
    float load = std::max(std::fabs(applied.throttle), share);
    bool idle = std::fabs(speed_kmh) < 1 && applied.throttle == 0;
    // The note rises with the speed, and a little with the throttle alone (revving at a stop).
    a->pitch = lerp(min_pitch, max_pitch, std::max(share, 0.3f * std::fabs(applied.throttle)));
    // Into the gain: the source's volume is the player's sound level.
    a->set_gain(idle ? idle_volume : lerp(min_volume, max_volume, load));
}

// The beam operations go through the int wrappers, where any nonzero value means on; writing the
// low_beam or high_beam field alone does not switch the lights.
void VehicleController::reflect(ClassBuilder<VehicleController>& c) {
    c.field("max_speed_kmh", &VehicleController::max_speed_kmh)
        .field("reverse_speed_kmh", &VehicleController::reverse_speed_kmh)
        .field("engine_force", &VehicleController::engine_force)
        .field("brake_force", &VehicleController::brake_force)
        .field("hand_brake_force", &VehicleController::hand_brake_force)
        .field("rolling_resistance", &VehicleController::rolling_resistance)
        .field("max_steer_angle", &VehicleController::max_steer_angle)
        .field("high_speed_steer_angle", &VehicleController::high_speed_steer_angle)
        .field("steer_rate", &VehicleController::steer_rate)
        .field("wheel_radius", &VehicleController::wheel_radius)
        .field("suspension_rest_length", &VehicleController::suspension_rest_length)
        .field("suspension_stiffness", &VehicleController::suspension_stiffness)
        .field("suspension_compression", &VehicleController::suspension_compression)
        .field("suspension_relaxation", &VehicleController::suspension_relaxation)
        .field("friction_slip", &VehicleController::friction_slip)
        .field("roll_influence", &VehicleController::roll_influence)
        .field("wheels", &VehicleController::wheels)
        .field("engine_audio", &VehicleController::engine_audio)
        .field("min_volume", &VehicleController::min_volume)
        .field("max_volume", &VehicleController::max_volume)
        .field("min_pitch", &VehicleController::min_pitch)
        .field("max_pitch", &VehicleController::max_pitch)
        .field("idle_volume", &VehicleController::idle_volume)
        .field("low_beam_lights", &VehicleController::low_beam_lights)
        .field("high_beam_lights", &VehicleController::high_beam_lights)
        .field("low_beam", &VehicleController::low_beam)
        .field("high_beam", &VehicleController::high_beam)
        .field("reverse_lights", &VehicleController::reverse_lights)
        .field("reverse_audio", &VehicleController::reverse_audio)
        .field("reversing", &VehicleController::reversing)
        .field("speed_kmh", &VehicleController::speed_kmh)
        .field("applied", &VehicleController::applied)
        .field("steering", &VehicleController::steering)
        .field("hand_brake", &VehicleController::hand_brake)
        .field("held_still", &VehicleController::held_still)
        .op("set_low_beam", &VehicleController::switch_low_beam)
        .op("set_high_beam", &VehicleController::switch_high_beam);
}

}  // namespace engine
