/*
 * Turns finger touches and device tilt into one DriveCommand per frame, kept in `output`. on_frame
 * first settles which scheme is in force and whether a panel covers the controls, then reads
 * pedals and steering through the touch helpers, which work out each control's screen rectangle by
 * climbing to its canvas. Buttons are polled afresh each frame, while the wheel and the joystick
 * follow one finger by its touch id until it lifts. The scheme is a static, so it can be chosen
 * before an instance exists and is applied on activation.
 */
#include <algorithm>
#include <cmath>

#include "Vehicle.h"
#include "platform/input/DriveInput.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/ui/Ui.h"
#include "platform/ui/UiLayout.h"

namespace engine {

namespace {

// Degrees in one radian: multiplying by it turns an atan2 result into degrees.
constexpr float kRadians = 180.0f / 3.14159265358979f;

struct ScreenRect {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool contains(const Vec3& p) const { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; }
    Vec3 centre() const { return {(x0 + x1) * 0.5f, (y0 + y1) * 0.5f, 0}; }
};

// Where an interface element is on the screen, in pixels: its canvas fills the screen and
// reference pixels scale to it; each UiRect places itself inside its parent's rectangle.
ScreenRect screen_rect(const Object& o, float& scale_x, float& scale_y) {
    // The recursion ends at the nearest canvas above, which sets the scale handed back through
    // scale_x and scale_y. With no canvas, the topmost object starts from the whole screen at
    // scale 1.
    const Input& in = Input::get();
    if (auto* canvas = o.get_component<Canvas>()) {
        scale_x = canvas->reference_width > 0 ? in.screen_width() / canvas->reference_width : 1;
        scale_y = canvas->reference_height > 0 ? in.screen_height() / canvas->reference_height : 1;
        return {0, 0, static_cast<float>(in.screen_width()),
                static_cast<float>(in.screen_height())};
    }
    ScreenRect parent;
    scale_x = scale_y = 1;
    if (o.parent())
        parent = screen_rect(*o.parent(), scale_x, scale_y);
    else
        parent = {0, 0, static_cast<float>(in.screen_width()),
                  static_cast<float>(in.screen_height())};
    auto* r = o.get_component<UiRect>();
    // An object without a UiRect passes its parent's rectangle on unchanged.
    if (!r) return parent;
    float w = parent.x1 - parent.x0, h = parent.y1 - parent.y0;
    // Anchors are fractions of the parent, offsets are reference pixels. In a parent spanning 0 to
    // 1000, anchor 0.5 with offset -100 at scale 2 gives 500 - 200 = 300.
    return {parent.x0 + r->anchor_min.x * w + r->offset_min.x * scale_x,
            parent.y0 + r->anchor_min.y * h + r->offset_min.y * scale_y,
            parent.x0 + r->anchor_max.x * w + r->offset_max.x * scale_x,
            parent.y0 + r->anchor_max.y * h + r->offset_max.y * scale_y};
}

ScreenRect screen_rect(const Object& o) {
    float sx, sy;
    return screen_rect(o, sx, sy);
}

// While a level panel hides the controls (HideUnderPanels), touches on them count for nothing:
// a finger resting where the pedals were does not drive the bus under the panel.
bool touches_blocked = false;

// Gives way only if the controls or an ancestor carry an enabled HideUnderPanels. The answer then
// comes from the interface layout itself: controls that are active but have no item in it count as
// hidden.
bool hidden_under_panel(const Object& controls) {
    bool gives_way = false;
    for (const Object* o = &controls; o && !gives_way; o = o->parent())
        if (const auto* h = o->get_component<HideUnderPanels>(); h && h->enabled())
            gives_way = true;
    if (!gives_way || !controls.active_in_hierarchy() || !controls.scene()) return false;
    const Input& in = Input::get();
    const int w = in.screen_width() > 0 ? in.screen_width() : ui::kScriptWidth;
    const int h = in.screen_height() > 0 ? in.screen_height() : ui::kScriptHeight;
    return !ui::item_of(ui::layout_ui(*controls.scene(), w, h), &controls);
}

bool shown(const ObjRef& ref) {
    Object* o = ref.get();
    return !touches_blocked && o && o->active_in_hierarchy();
}

// Whether any touch is on a shown control.
bool held(const ObjRef& ref) {
    // The finger need not have started here, so sliding from one button onto another switches
    // between them.
    const Input& in = Input::get();
    // No finger down: nothing is held, and no place on the screen to work out.
    if (in.touch_count() == 0 || !shown(ref)) return false;
    ScreenRect r = screen_rect(*ref.get());
    for (int i = 0; i < in.touch_count(); ++i) {
        const Touch& t = in.touch(i);
        if (t.phase != TouchPhase::ended && t.phase != TouchPhase::canceled &&
            r.contains(t.position))
            return true;
    }
    return false;
}

// Returning null while touches are blocked makes the wheel and the joystick drop their finger. As
// grab takes only touches that have just begun, that finger must be lifted and put down again to
// steer once the panel is gone.
const Touch* find_touch(int id) {
    if (touches_blocked) return nullptr;
    const Input& in = Input::get();
    for (int i = 0; i < in.touch_count(); ++i)
        if (in.touch(i).id == id) return &in.touch(i);
    return nullptr;
}

// A touch that began on the control this frame.
int grab(const ObjRef& ref) {
    // -1 stands for no touch, here and in wheel_touch_ and stick_touch_.
    if (!shown(ref)) return -1;
    ScreenRect r = screen_rect(*ref.get());
    const Input& in = Input::get();
    for (int i = 0; i < in.touch_count(); ++i) {
        const Touch& t = in.touch(i);
        if (t.phase == TouchPhase::began && r.contains(t.position)) return t.id;
    }
    return -1;
}

void show(const ObjRef& ref, bool on) {
    if (Object* o = ref.get()) o->set_active(on);
}

}  // namespace

CompRef<MobileControlScheme> MobileControlScheme::instance;
std::int32_t MobileControlScheme::scheme = static_cast<std::int32_t>(ControlScheme::touch_buttons);

// Without an active instance only the static changes; on_activate shows the right controls later.
void MobileControlScheme::set_scheme(ControlScheme s) {
    scheme = static_cast<std::int32_t>(s);
    if (auto* m = instance.get()) m->show_scheme();
}

void MobileControlScheme::on_activate() {
    instance = this;
    show_scheme();
}

// The joystick's vertical axis is the throttle, so the two pedals are hidden with it; tilt shows
// no steering control at all. Forgetting the touch ids and centring the wheel keeps a drag from
// one scheme out of the next.
void MobileControlScheme::show_scheme() {
    shown_ = scheme;
    auto s = static_cast<ControlScheme>(scheme);
    show(steer_buttons, s == ControlScheme::touch_buttons);
    show(steering_wheel, s == ControlScheme::steering_wheel);
    show(joystick, s == ControlScheme::joystick);
    show(accelerate_button, s != ControlScheme::joystick);
    show(brake_button, s != ControlScheme::joystick);
    show(hand_brake_button, true);
    wheel_touch_ = stick_touch_ = -1;
    wheel_angle = 0;
}

void MobileControlScheme::on_frame() {
    // `scheme` is reflected as a plain integer, so any number may turn up in it. It has to be put
    // right before show_scheme and the switch use it.
    if (scheme < 0 || scheme > static_cast<std::int32_t>(ControlScheme::joystick)) {
        logging::warn("MobileControlScheme: there is no scheme ", scheme, "; touch buttons it is");
        scheme = static_cast<std::int32_t>(ControlScheme::touch_buttons);
    }
    // Catches a scheme written directly rather than through set_scheme.
    if (shown_ != scheme) show_scheme();
    // Without a touch there is nothing to block (and no layout to work out).
    touches_blocked = Input::get().touch_count() > 0 && hidden_under_panel(object());
    auto s = static_cast<ControlScheme>(scheme);
    DriveCommand out;
    // The brake button is negative throttle, not `brake`; both pedals held cancel to 0.
    out.throttle = (held(accelerate_button) ? 1.0f : 0.0f) - (held(brake_button) ? 1.0f : 0.0f);
    out.hand_brake = held(hand_brake_button);
    float steer = 0;
    switch (s) {
        case ControlScheme::touch_buttons:
            // Buttons are on or off: the sensitivity speeds the bus's wheels instead.
            steer =
                (held(steer_right_button) ? 1.0f : 0.0f) - (held(steer_left_button) ? 1.0f : 0.0f);
            break;
        case ControlScheme::tilt:
            steer = DriveInput::device().tilt * tilt_sensitivity;
            break;
        case ControlScheme::steering_wheel: {
            Object* wheel = steering_wheel.get();
            const Touch* t = wheel_touch_ >= 0 ? find_touch(wheel_touch_) : nullptr;
            // A lifted finger counts as lost at once, so a new one can take hold in the same
            // frame.
            if (t && (t->phase == TouchPhase::ended || t->phase == TouchPhase::canceled))
                t = nullptr;
            if (!t) {
                wheel_touch_ = grab(steering_wheel);
                t = wheel_touch_ >= 0 ? find_touch(wheel_touch_) : nullptr;
                if (t) {
                    // Starting from the finger's present angle makes the first turn 0: the wheel
                    // does not jump to where it was grabbed.
                    Vec3 d = t->position - screen_rect(*wheel).centre();
                    wheel_last_ = std::atan2(d.y, d.x) * kRadians;
                }
            }
            float dt = Engine::current().real_delta_time();
            if (t) {
                Vec3 d = t->position - screen_rect(*wheel).centre();
                float a = std::atan2(d.y, d.x) * kRadians;
                float turn = a - wheel_last_;
                // Takes the short way across the ±180 seam: from 179 to -179 is -358, which
                // becomes a turn of 2.
                if (turn > 180) turn -= 360;
                if (turn < -180) turn += 360;
                wheel_last_ = a;
                // Screen angles grow counter-clockwise; dragging clockwise steers right.
                wheel_angle = std::clamp(wheel_angle - turn, -wheel_max_angle, wheel_max_angle);
            } else {
                float back = wheel_return_speed * dt;
                // The step is never larger than the angle left, so the wheel stops at 0 without
                // swinging past: with `back` at 3, 5 goes to 2, then 0.
                wheel_angle -= std::clamp(wheel_angle, -back, back);
            }
            if (wheel) wheel->set_local_rotation(Quat::euler({0, 0, -wheel_angle}));
            // At 90 of a maximum 180 the wheel gives 0.5, and a sensitivity of 1.5 makes that
            // 0.75.
            steer = wheel_max_angle > 0 ? wheel_angle / wheel_max_angle : 0;
            steer *= steering_sensitivity;
            break;
        }
        case ControlScheme::joystick: {
            const Touch* t = stick_touch_ >= 0 ? find_touch(stick_touch_) : nullptr;
            if (t && (t->phase == TouchPhase::ended || t->phase == TouchPhase::canceled))
                t = nullptr;
            if (!t) {
                stick_touch_ = grab(joystick);
                t = stick_touch_ >= 0 ? find_touch(stick_touch_) : nullptr;
            }
            if (t) {
                ScreenRect r = screen_rect(*joystick.get());
                // Half the shorter side is full deflection; the floor of 1 pixel keeps the
                // division below sound for an empty rectangle.
                float radius = std::max(1.0f, std::min(r.x1 - r.x0, r.y1 - r.y0) * 0.5f);
                Vec3 d = (t->position - r.centre()) / radius;
                float len = d.length();
                // Beyond the rim only the direction counts: (1.2, 1.6) has length 2 and becomes
                // (0.6, 0.8).
                if (len > 1) d = d / len;
                steer = d.x * steering_sensitivity;
                // Replaces the pedals' throttle; steering sensitivity does not apply to it.
                out.throttle = d.y;
            }
            break;
        }
    }
    // A sensitivity above 1 can carry steer past full lock, hence the clamp after every scheme.
    out.steer = std::clamp(steer, -1.0f, 1.0f);
    output = out;
}

void MobileControlScheme::reflect(ClassBuilder<MobileControlScheme>& c) {
    c.global("instance", &MobileControlScheme::instance)
        .global("scheme", &MobileControlScheme::scheme)
        .field("accelerate_button", &MobileControlScheme::accelerate_button)
        .field("brake_button", &MobileControlScheme::brake_button)
        .field("hand_brake_button", &MobileControlScheme::hand_brake_button)
        .field("steer_buttons", &MobileControlScheme::steer_buttons)
        .field("steer_left_button", &MobileControlScheme::steer_left_button)
        .field("steer_right_button", &MobileControlScheme::steer_right_button)
        .field("steering_wheel", &MobileControlScheme::steering_wheel)
        .field("joystick", &MobileControlScheme::joystick)
        .field("steering_sensitivity", &MobileControlScheme::steering_sensitivity)
        .field("tilt_sensitivity", &MobileControlScheme::tilt_sensitivity)
        .field("output", &MobileControlScheme::output)
        .field("wheel_max_angle", &MobileControlScheme::wheel_max_angle)
        .field("wheel_return_speed", &MobileControlScheme::wheel_return_speed)
        .field("wheel_angle", &MobileControlScheme::wheel_angle);
}

}  // namespace engine
