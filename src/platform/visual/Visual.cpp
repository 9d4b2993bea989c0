#include "Visual.h"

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

ModelPose& Shape::pose(const std::string& node) {
    for (auto& p : poses)
        if (p.node == node) return p;
    poses.push_back({});
    poses.back().node = node;
    return poses.back();
}

void Shape::reflect(ClassBuilder<Shape>& c) {
    c.field("kind", &Shape::kind)
        .field("model", &Shape::model)
        .field("size", &Shape::size)
        .field("offset", &Shape::offset)
        .field("color", &Shape::color)
        .field("material", &Shape::material)
        .field("poses", &Shape::poses);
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
        .field("pulse", &TweenPose::pulse);
}

namespace {
Vec3 lerp(const Vec3& a, const Vec3& b, float t) {
    return a + (b - a) * t;
}
}  // namespace

const TweenPose* StateTween::pose_for(const std::string& state) const {
    for (auto& p : poses)
        if (p.state == state) return &p;
    return nullptr;
}

void StateTween::on_start() {
    home_ = object().local_position();
    home_rotation_ = object().local_rotation();
    cur_scale_ = object().local_scale();
}

void StateTween::on_frame() {
    auto* anim = object().get_component<Animator>();
    if (!anim) return;
    auto* img = object().get_component<Image>();
    if (anim->state_entries() != entries_) {
        entries_ = anim->state_entries();
        state_ = anim->current_state();
        from_scale_ = cur_scale_;
        from_move_ = cur_move_;
        from_turn_ = cur_turn_;
        from_alpha_ = img ? img->color.a : 1;
    }
    const TweenPose* pose = pose_for(state_);
    if (!pose) return;
    bool loop = false;
    for (auto& s : anim->states)
        if (s.name == state_) loop = s.loop;
    // The controller's clock, so a paused game (time scale 0) holds the tween too.
    float played = anim->normalized_time();
    float phase = loop ? played - std::floor(played) : std::fmin(1.0f, std::fmax(0.0f, played));
    float t = loop && !pose->round_trip ? 1 : phase;
    float eased = pose->round_trip ? std::sin(3.14159265f * t) : t * t * (3 - 2 * t);
    cur_scale_ = lerp(from_scale_, pose->scale, eased);
    if (loop && pose->pulse != 0)
        cur_scale_ = pose->scale * (1 + pose->pulse * 0.5f * (1 - std::cos(6.2831853f * phase)));
    cur_move_ = lerp(from_move_, pose->move, eased);
    cur_turn_ = lerp(from_turn_, pose->turn, eased);
    object().set_local_scale(cur_scale_);
    object().set_local_position(home_ + cur_move_);
    object().set_local_rotation(home_rotation_ * Quat::euler(cur_turn_));
    if (img && pose->alpha >= 0) img->color.a = from_alpha_ + (pose->alpha - from_alpha_) * eased;
}

void StateTween::reflect(ClassBuilder<StateTween>& c) {
    c.field("poses", &StateTween::poses);
}

void register_visual_classes(Registry& registry) {
    registry.add<Shape>("Shape");
    registry.add<Light>("Light");
    registry.add<Environment>("Environment");
    registry.add<PanelSwitch>("PanelSwitch");
    registry.add<StateTween>("StateTween");
    registry.add<PersonLooks>("PersonLooks");
}

}  // namespace engine
