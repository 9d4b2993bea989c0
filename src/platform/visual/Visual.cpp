/*
 * Runs the moving parts of the visual components: model poses written only when read, particles
 * stepped on the game's clock, and tweens that follow an Animator's state. Looks leave a callback
 * with a Shape, and settle_poses runs it before current_poses, pose or the reflected field gives
 * the poses out; reading the `poses` member directly skips that. ParticleSystem moves and drops
 * its old particles before it adds the stream's new ones. StateTween starts again from the look it
 * has reached whenever the Animator counts another state entry.
 */
#include "Visual.h"

#include <algorithm>
#include <cmath>

#include "PersonLooks.h"
#include "platform/anim/Animator.h"
#include "platform/log/Log.h"
#include "platform/ui/Ui.h"

namespace engine {

void ModelPose::reflect(RecordBuilder<ModelPose>& r) {
    r.field("node", &ModelPose::node)
        .field("move", &ModelPose::move)
        .field("turn", &ModelPose::turn)
        .field("shown", &ModelPose::shown);
}

// One callback is held at a time: a later call replaces one that has not run yet, so the newest
// looks win.
void Shape::owe_poses(Component& looks, void (*write)(Component&, Shape&)) {
    if (owed_by_.get() != &looks) owed_by_ = &looks;
    owed_write_ = write;
}

void Shape::settle_poses() const {
    if (!owed_write_) return;
    auto write = owed_write_;
    // Cleared before the call, because the writer goes through pose(), which settles again; left
    // set, the two would call each other without end. If the looks are gone by now, the debt is
    // dropped and the poses stay as last written.
    owed_write_ = nullptr;
    // The poses are a view of what the looks show: writing them changes nothing a reader could
    // tell from the shape itself.
    if (Component* looks = owed_by_.get()) write(*looks, const_cast<Shape&>(*this));
}

const std::vector<ModelPose>& Shape::current_poses() const {
    settle_poses();
    return poses;
}

// The reference lasts only until a call that adds a pose, as push_back may move the whole list.
// Set what is needed on it at once, as the looks do.
ModelPose& Shape::pose(const std::string& node) {
    settle_poses();
    // A writer asking for the same nodes in the same order hits here each time, except for the
    // first node of a round, when the index stands past the last one used and the scan below finds
    // it.
    if (next_pose_ < poses.size() && poses[next_pose_].node == node) return poses[next_pose_++];
    for (std::size_t i = 0; i < poses.size(); ++i)
        if (poses[i].node == node) {
            next_pose_ = i + 1;
            return poses[i];
        }
    poses.push_back({});
    poses.back().node = node;
    next_pose_ = poses.size();
    return poses.back();
}

// An object's own components come before its children, and neither the object's active state nor
// the shape's enabled state is looked at.
Shape* first_model_shape(Object& o) {
    for (auto& c : o.components())
        if (auto* s = dynamic_cast<Shape*>(c.get()); s && s->kind == ShapeKind::model) return s;
    for (auto& child : o.children())
        if (Shape* s = first_model_shape(*child)) return s;
    return nullptr;
}

void Shape::reflect(ClassBuilder<Shape>& c) {
    c.field("kind", &Shape::kind)
        .field("model", &Shape::model)
        .field("size", &Shape::size)
        .field("offset", &Shape::offset)
        .field("color", &Shape::color)
        .field("material", &Shape::material)
        .field(
            "poses", +[](Shape& s) -> std::vector<ModelPose>& {
                // Settling first means a value set through this field is not overwritten by a
                // write owed from before; looks that owe again next frame still replace the nodes
                // they pose.
                s.settle_poses();
                return s.poses;
            });
}

void Light::reflect(ClassBuilder<Light>& c) {
    c.field("color", &Light::color)
        .field("intensity", &Light::intensity)
        .field("ambient", &Light::ambient)
        .field("shadows", &Light::shadows)
        .field("shadow_height", &Light::shadow_height);
}

void Environment::reflect(ClassBuilder<Environment>& c) {
    c.field("fog_color", &Environment::fog_color)
        .field("fog_density", &Environment::fog_density)
        .field("snow", &Environment::snow);
}

void Lamp::reflect(ClassBuilder<Lamp>& c) {
    c.field("color", &Lamp::color)
        .field("intensity", &Lamp::intensity)
        .field("range", &Lamp::range)
        .field("cone", &Lamp::cone)
        .field("on", &Lamp::on);
}

void ParticleSystem::reflect(ClassBuilder<ParticleSystem>& c) {
    c.field("burst", &ParticleSystem::burst)
        .field("rate", &ParticleSystem::rate)
        .field("emitting", &ParticleSystem::emitting)
        .field("lifetime", &ParticleSystem::lifetime)
        .field("speed", &ParticleSystem::speed)
        .field("spread", &ParticleSystem::spread)
        .field("radius", &ParticleSystem::radius)
        .field("gravity", &ParticleSystem::gravity)
        .field("drag", &ParticleSystem::drag)
        .field("size", &ParticleSystem::size)
        .field("end_size", &ParticleSystem::end_size)
        .field("colors", &ParticleSystem::colors)
        .field("square", &ParticleSystem::square)
        .field("max_particles", &ParticleSystem::max_particles)
        .field("alive", &ParticleSystem::alive)
        .op("play", &ParticleSystem::play)
        .op("clear", &ParticleSystem::clear);
}

// The state must never be 0, since shifts and xors of 0 give 0 for good; on_activate sees to that.
float ParticleSystem::random() {
    // xorshift32: small, fast and the same on every machine.
    seed_ ^= seed_ << 13;
    seed_ ^= seed_ >> 17;
    seed_ ^= seed_ << 5;
    // The top 24 bits over 2^24 fit a float exactly, so the largest result is 16777215/16777216
    // and 1 is never reached.
    return static_cast<float>(seed_ >> 8) / 16777216.0f;
}

void ParticleSystem::emit(int count) {
    // With 390 in the air and a limit of 400, a burst of 30 throws 10. A limit lowered below the
    // present number removes none; it only stops new ones.
    const int room = std::max(0, max_particles - static_cast<int>(particles_.size()));
    count = std::min(count, room);
    if (count <= 0) return;
    const Vec3 origin = object().position();
    const Quat turn = object().rotation();
    // At 0 every direction is straight up; at 180 the cosine is -1, so cos_t below covers 1 down
    // to -1, the whole sphere.
    const float cone = std::clamp(spread, 0.0f, 180.0f) * 3.14159265f / 180.0f;
    for (int i = 0; i < count; ++i) {
        Particle p;
        // A direction within the cone round up, spread evenly over its cap of the sphere.
        float cos_t = 1 - random() * (1 - std::cos(cone));
        // Rounding can take the square a hair past 1, and the root of a negative number would be
        // NaN.
        float sin_t = std::sqrt(std::max(0.0f, 1 - cos_t * cos_t));
        float around = random() * 6.2831853f;
        Vec3 dir{sin_t * std::cos(around), cos_t, sin_t * std::sin(around)};
        dir = turn.rotate(dir);
        // The start lies along the particle's own direction, so it flies straight out from the
        // object. Speed then varies from 60% to 100% of `speed`, and life from 75% to 100% of
        // `lifetime`.
        p.position = origin + dir * (radius * random());
        p.velocity = dir * (speed * (0.6f + 0.4f * random()));
        p.life = std::max(0.01f, lifetime * (0.75f + 0.25f * random()));
        p.color = colors.empty()
                      ? Color{1, 1, 1, 1}
                      : colors[std::min(
                            colors.size() - 1,
                            static_cast<size_t>(random() * static_cast<float>(colors.size())))];
        particles_.push_back(p);
    }
    alive = static_cast<int>(particles_.size());
}

void ParticleSystem::play() {
    emit(burst);
}

void ParticleSystem::clear() {
    particles_.clear();
    owed_ = 0;
    alive = 0;
}

void ParticleSystem::on_activate() {
    // Each showing throws a fresh burst: the object is shown at the moment it celebrates.
    seed_ = 0x9e3779b9u ^ static_cast<unsigned>(object().id() * 2654435761u);
    // The seed comes from the object's id, so an object throws the same burst at each activation.
    if (seed_ == 0) seed_ = 1;
    particles_.clear();
    owed_ = 0;
    play();
}

void ParticleSystem::on_frame() {
    const float dt = engine().delta_time();
    if (dt <= 0) return;
    // A drag of 2 over 0.1 s keeps 0.8 of the velocity. The floor of 0 makes a long frame stop a
    // particle instead of turning it back.
    const float slow = std::max(0.0f, 1 - drag * dt);
    size_t kept = 0;
    for (auto& p : particles_) {
        p.age += dt;
        if (p.age >= p.life) continue;
        p.velocity = (p.velocity + gravity * dt) * slow;
        p.position = p.position + p.velocity * dt;
        // Survivors close up towards the front in their old order. `kept` never passes the one
        // being read, so no unread particle is overwritten.
        particles_[kept++] = p;
    }
    particles_.resize(kept);
    if (emitting && rate > 0) {
        // At 30 a second and 0.016 s frames, 0.48 is owed each time: nothing for two frames, then
        // 1.44 throws one and keeps 0.44. The whole part is taken off even when the pool is full,
        // so no backlog builds up.
        owed_ += rate * dt;
        int whole = static_cast<int>(owed_);
        owed_ -= static_cast<float>(whole);
        emit(whole);
    }
    alive = static_cast<int>(particles_.size());
}

void PanelSwitch::show(Object* target) {
    if (target) target->set_active(true);
}

void PanelSwitch::hide(Object* target) {
    if (target) target->set_active(false);
}

void PanelSwitch::reflect(ClassBuilder<PanelSwitch>& c) {
    c.op("show", &PanelSwitch::show).op("hide", &PanelSwitch::hide);
}

void TweenPose::reflect(RecordBuilder<TweenPose>& r) {
    r.field("state", &TweenPose::state)
        .field("scale", &TweenPose::scale)
        .field("move", &TweenPose::move)
        .field("turn", &TweenPose::turn)
        .field("alpha", &TweenPose::alpha)
        .field("round_trip", &TweenPose::round_trip)
        .field("peak", &TweenPose::peak)
        .field("pulse", &TweenPose::pulse);
}

namespace {
Vec3 lerp(const Vec3& a, const Vec3& b, float t) {
    return a + (b - a) * t;
}
// Out and back over t in 0..1, furthest out at `peak`: a sine quarter each way (a half sine when
// the peak is half way).
float round_trip_share(float t, float peak) {
    constexpr float kHalfPi = 1.57079633f;
    // Keeping the peak off 0 and 1 keeps both divisions finite. With a peak of 0.25, t of 0.125
    // gives 0.71, 0.25 gives 1, 0.625 gives 0.71 and 1 gives 0.
    peak = std::fmin(0.99f, std::fmax(0.01f, peak));
    return t < peak ? std::sin(kHalfPi * t / peak) : std::cos(kHalfPi * (t - peak) / (1 - peak));
}
}  // namespace

const TweenPose* StateTween::pose_for(const std::string& state) const {
    for (auto& p : poses)
        if (p.state == state) return &p;
    return nullptr;
}

// Taken once, so offsets are added to the same home in every state and do not pile up. Scale has
// no home: a pose's scale is the final one.
void StateTween::on_start() {
    home_ = object().local_position();
    home_rotation_ = object().local_rotation();
    cur_scale_ = object().local_scale();
}

void StateTween::on_frame() {
    auto* anim = animator_.of(*this);
    if (!anim) return;
    auto* img = image_.of(*this);
    // Comparing the count of entries, not the name, restarts the tween when the same state is
    // entered again. Starting from the current values lets an interrupted tween go on without a
    // jump.
    if (anim->state_entries() != entries_) {
        entries_ = anim->state_entries();
        state_ = anim->current_state();
        from_scale_ = cur_scale_;
        from_move_ = cur_move_;
        from_turn_ = cur_turn_;
        from_alpha_ = img ? img->color.a : 1;
        found_for_ = {};
    }
    // The pose and the state's looping, looked up by name again only when the state or either
    // list changes.
    const Found now{entries_, poses.data(), poses.size(), anim->states.data(), anim->states.size()};
    // pose_ points into `poses`, which may move as it grows; comparing addresses and sizes renews
    // the pointer before it is used.
    if (!(found_for_ == now)) {
        found_for_ = now;
        pose_ = pose_for(state_);
        loop_ = false;
        for (auto& s : anim->states)
            if (s.name == state_) loop_ = s.loop;
    }
    const TweenPose* pose = pose_;
    // A state without a pose leaves the object where the last tween had brought it.
    if (!pose) return;
    const bool loop = loop_;
    // The controller's clock, so a paused game (time scale 0) holds the tween too.
    float played = anim->normalized_time();
    // A looping state at 2.3 plays gives 0.3; one that does not loop stays at 1 once played
    // through.
    float phase = loop ? played - std::floor(played) : std::fmin(1.0f, std::fmax(0.0f, played));
    // A looping state without a round trip sits on its pose from the first frame, with no easing
    // in.
    float t = loop && !pose->round_trip ? 1 : phase;
    float eased = pose->round_trip ? round_trip_share(t, pose->peak) : t * t * (3 - 2 * t);
    cur_scale_ = lerp(from_scale_, pose->scale, eased);
    // Replaces the eased scale. A pulse of 0.1 peaks at 1.1 times the pose's scale half way and is
    // back at 1 at both ends, so the loop has no seam.
    if (loop && pose->pulse != 0)
        cur_scale_ = pose->scale * (1 + pose->pulse * 0.5f * (1 - std::cos(6.2831853f * phase)));
    cur_move_ = lerp(from_move_, pose->move, eased);
    cur_turn_ = lerp(from_turn_, pose->turn, eased);
    // A tween at rest leaves its object alone (nothing under it needs placing again).
    Object& o = object();
    if (!(o.local_scale() == cur_scale_)) o.set_local_scale(cur_scale_);
    const Vec3 at = home_ + cur_move_;
    if (!(o.local_position() == at)) o.set_local_position(at);
    // The second test puts the tween's rotation back when something else has turned the object.
    if (!(cur_turn_ == turn_set_) || !(o.local_rotation() == rotation_set_)) {
        turn_set_ = cur_turn_;
        rotation_set_ = home_rotation_ * Quat::euler(cur_turn_);
        o.set_local_rotation(rotation_set_);
    }
    if (img && pose->alpha >= 0) img->color.a = from_alpha_ + (pose->alpha - from_alpha_) * eased;
}

void StateTween::reflect(ClassBuilder<StateTween>& c) {
    c.field("poses", &StateTween::poses);
}

void register_visual_classes(Registry& registry) {
    registry.add<Shape>("Shape");
    registry.add<Light>("Light");
    registry.add<Environment>("Environment");
    registry.add<Lamp>("Lamp");
    registry.add<ParticleSystem>("ParticleSystem");
    registry.add<PanelSwitch>("PanelSwitch");
    registry.add<StateTween>("StateTween");
    registry.add<PersonLooks>("PersonLooks");
}

}  // namespace engine
