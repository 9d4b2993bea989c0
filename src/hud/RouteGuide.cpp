#include "RouteGuide.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "career/LevelHandle.h"
#include "career/Timer.h"
#include "career/passangercontroller.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Reflection.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
#include "platform/ui/UiLayout.h"
#include "platform/vehicle/Vehicle.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kEdge = 0.07f;  // how far from the screen's edge the marker keeps (share)

engine::Object* open_stop(LevelHandle& route) {
    passangercontroller* stop = route.stop(route.counter);
    return stop && stop->object().active_in_hierarchy() ? &stop->object() : nullptr;
}

const char* stop_name(const passangercontroller& stop) {
    if (stop.finish) return "the red finish";
    if (stop.dropup) return "the orange stop";
    return "the green stop";
}

// Where the marker points: along the roads to the stop, as a satnav does. The next crossing of
// the way there, until the bus is close to it and the one after takes over; the stop itself
// once the road leads straight to it. Straight at the stop where there are no roads.
engine::Vec3 way_to(const engine::Object& bus, const engine::Object& stop,
                    std::vector<engine::Vec3>& way) {
    constexpr float kTurnAhead = 16;  // metres before a crossing the marker moves on to the next
    const engine::RoadGraph* roads = engine::RoadGraph::instance.get();
    if (!roads) return stop.position();
    roads->route(bus.position(), bus.rotation().forward(), stop.position(), way);
    for (const engine::Vec3& p : way) {
        engine::Vec3 d = p - bus.position();
        d.y = 0;
        if (d.length() > kTurnAhead) return p;
    }
    return stop.position();
}

// Whether two rectangles share more than an edge.
bool overlap(const ui::Rect& a, const ui::Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

void set_text(engine::Text* t, const std::string& s) {
    if (t && t->text != s) t->text = s;
}

}  // namespace

template <typename Format>
void RouteGuide::show_number(engine::Text* t, Shown& shown, float value, Format format) {
    if (!t) return;
    // The same number, and the label still shows what was written for it: nothing to write.
    if (shown.valid && std::memcmp(&shown.value, &value, sizeof value) == 0 &&
        t->text == shown.text)
        return;
    char line[48];
    format(line, sizeof line);
    shown.value = value;
    shown.valid = true;
    shown.text = line;
    set_text(t, shown.text);
}

void RouteGuide::on_start() {
    if (engine::Text* t = time_txt.get()) {
        time_font_size_ = t->font_size;
        time_colour_ = t->color;
    }
}

void RouteGuide::on_frame() {
    // Nothing the guide does moves the bus or changes its tag: it is looked up once a frame.
    engine::Object* bus = engine::engine().find_with_tag("Player");
    follow_route(bus);
    place_marker(bus);
    show_speed(bus);
    show_countdown();
    if (message_left > 0) message_left -= engine::engine().real_delta_time();
    if (engine::Object* box = message_box.get()) box->set_active(message_left > 0);
}

void RouteGuide::say(std::string text) {
    message = std::move(text);
    message_left = message_seconds;
    set_text(message_txt.get(), message);
}

void RouteGuide::follow_route(engine::Object* bus) {
    LevelHandle* route = LevelHandle::instance.get();
    // A level without stops (a parking bay) carries no passengers to count.
    if (engine::Object* box = aboard_box.get())
        box->set_active(route != nullptr && route->stop_count() > 0);
    if (!route) {
        target = nullptr;
        return;
    }
    // The bus stands still while passengers board or get off: its body is held kinematic from
    // the halt until they are in (or out) and it is released.
    auto* body = bus ? bus->get_component<engine::Rigidbody>() : nullptr;
    const bool held = body && body->is_kinematic;
    // A stop done since the last frame: say what happened and where to go next. A pick-up is
    // done once its passengers are in and the bus drives on, not when the route moves on at the
    // halt.
    // The pick-up the bus stands at: the marker stays on it until the bus is released, though the
    // route has already opened the next stop.
    engine::Object* serving = nullptr;
    while (stops_done < route->counter) {
        passangercontroller* done = route->stop(stops_done);
        passangercontroller* next = route->stop(stops_done + 1);
        char line[160];
        if (done && (done->pickup || boarding > 0) && held) {
            if (boarding == 0) {
                boarding = waiting;
                std::snprintf(line, sizeof line, "%d passenger%s boarding\xE2\x80\xA6", boarding,
                              boarding == 1 ? "" : "s");
                say(line);
            }
            message_left = message_seconds;
            serving = &done->object();
            break;
        }
        ++stops_done;
        if (!done) continue;
        if (done->pickup || boarding > 0) {
            const std::int32_t boarded = boarding > 0 ? boarding : waiting;
            aboard += boarded;
            std::snprintf(line, sizeof line, "%d passenger%s boarded (+30 s)%s%s", boarded,
                          boarded == 1 ? "" : "s", next ? " \xE2\x80\x94 drive to " : "",
                          next ? stop_name(*next) : "");
            boarding = 0;
            waiting = 0;
            say(line);
        } else if (done->dropup) {
            std::snprintf(line, sizeof line, "%d passenger%s got off (+30 s)%s%s", aboard,
                          aboard == 1 ? "" : "s", next ? " \xE2\x80\x94 next: " : "",
                          next ? stop_name(*next) : "");
            aboard = 0;
            getting_off = 0;
            say(line);
        }
    }
    // Halted at the open drop-off: the passengers are shown again, leaving the bus.
    if (auto* s = route->stop(route->counter); s && s->dropup && held && aboard > 0) {
        bool leaving = false;
        for (const engine::ObjRef& p : route->passangers)
            if (p.get() && p.get()->active_in_hierarchy()) leaving = true;
        if (leaving) {
            if (getting_off == 0) {
                getting_off = aboard;
                char line[80];
                std::snprintf(line, sizeof line, "%d passenger%s getting off\xE2\x80\xA6",
                              getting_off, getting_off == 1 ? "" : "s");
                say(line);
            }
            message_left = message_seconds;
        }
    }
    target = serving ? serving : open_stop(*route);
    // The whole passenger group boards at a pick-up.
    if (auto* s = route->stop(route->counter); s && s->pickup) {
        waiting = 0;
        for (const engine::ObjRef& p : route->passangers)
            if (p.get()) ++waiting;
    }
    show_number(
        aboard_txt.get(), aboard_shown_, static_cast<float>(aboard),
        [this](char* line, size_t size) { std::snprintf(line, size, "Aboard: %d", aboard); });
}

void RouteGuide::place_marker(engine::Object* bus) {
    engine::Engine& eng = engine::engine();
    engine::Object* mark = marker.get();
    engine::Object* stop = target.get();
    engine::Object* cam = eng.main_camera();
    auto* camera = cam ? cam->get_component<engine::Camera>() : nullptr;
    if (!mark) return;
    if (!stop || !bus || !camera) {
        mark->set_active(false);
        return;
    }
    mark->set_active(true);
    engine::Vec3 to_stop = stop->position() - bus->position();
    to_stop.y = 0;
    distance = to_stop.length();
    // In whole metres below a kilometre, so the label is written again only as those change.
    const bool km = distance >= 1000;
    show_number(distance_txt.get(), distance_shown_,
                km ? distance : static_cast<float>(static_cast<int>(distance)),
                [this, km](char* line, size_t size) {
                    if (km)
                        std::snprintf(line, size, "%.1f km", distance / 1000);
                    else
                        std::snprintf(line, size, "%d m", static_cast<int>(distance));
                });

    // Where the way's next point (a few metres up) lands on the screen.
    way_point = way_to(*bus, *stop, way_);
    engine::Vec3 aim = way_point + engine::Vec3{0, 4, 0};
    engine::Vec3 d = cam->rotation().inverse().rotate(aim - cam->position());
    const engine::Input& input = engine::Input::get();
    float aspect = input.screen_height() > 0
                       ? static_cast<float>(input.screen_width()) / input.screen_height()
                       : 16.0f / 9;
    float t = std::tan(camera->field_of_view * kPi / 360);
    float u = 0, v = 0;
    if (d.z > 0.1f) {
        u = d.x / (d.z * t * aspect);
        v = d.y / (d.z * t);
    }
    on_screen = d.z > 0.1f && std::fabs(u) < 1 - 2 * kEdge && std::fabs(v) < 1 - 2 * kEdge;
    const char* arrow = "\xE2\x96\xBC";  // pointing down at the stop
    if (!on_screen) {
        // Off the screen: at the edge, in the stop's direction as seen from above the bus.
        float ax = d.x, ay = d.z > 0 ? d.y : -std::fabs(d.y) - std::fabs(d.z);
        if (d.z <= 0.1f) ay = -1;  // behind: along the bottom edge
        float len = std::max(std::fabs(ax) / aspect, std::fabs(ay));
        if (len < 1e-4f) len = 1;
        u = std::clamp(ax / aspect / len, -1.0f, 1.0f);
        v = std::clamp(ay / len, -1.0f, 1.0f);
        if (std::fabs(u) >= std::fabs(v))
            arrow = u < 0 ? "\xE2\x97\x80" : "\xE2\x96\xB6";
        else
            arrow = v < 0 ? "\xE2\x96\xBC" : "\xE2\x96\xB2";
        u *= 1 - 2 * kEdge;
        v *= 1 - 2 * kEdge;
    }
    set_text(arrow_txt.get(), arrow);
    if (auto* rect = mark->get_component<engine::UiRect>()) {
        engine::Vec3 at{(u + 1) / 2, (v + 1) / 2, 0};
        keep_marker_clear(*mark, *rect, at);
    }
}

// Everything but the marker's anchors that decides where keeping it clear moves it: the
// screen, the marker's size, the places of the panel and its ancestors (the canvas's reference
// size too), the boxes beside it on the panel and the dialogs on show. `alone` tells whether
// none of them gives way to panels or dialogs shown elsewhere: then nothing outside them moves
// them or takes them out of the layout. What to read is found again only when the scene's shape
// changes (objects placed, moved to another parent or destroyed, components added or destroyed).
void RouteGuide::describe_surroundings(const engine::Object& mark, const engine::Object& panel,
                                       int w, int h, std::vector<float>& out, bool& alone) {
    const engine::Scene* scene = mark.scene();
    const unsigned long long shape = scene ? scene->shape_version() : 0;
    if (watched_.empty() || watched_scene_ != scene || watched_shape_ != shape ||
        watched_.front().object != &panel || watched_mark_ != &mark) {
        watched_.clear();
        auto watch = [this](const engine::Object& o, bool is_mark) {
            watched_.push_back({&o, o.get_component<engine::UiRect>(),
                                o.get_component<engine::HideUnderPanels>(),
                                o.get_component<engine::HideUnderDialogs>(),
                                is_mark ? nullptr : o.get_component<engine::Canvas>(), is_mark});
        };
        for (const engine::Object* o = &panel; o; o = o->parent()) watch(*o, false);
        chain_length_ = watched_.size();
        for (const auto& child : panel.children()) watch(*child, child.get() == &mark);
        watched_modals_.clear();
        if (scene)
            for (const engine::Object* o : scene->objects_with<engine::Modal>())
                watched_modals_.push_back({o, o->get_component<engine::Modal>()});
        watched_scene_ = scene;
        watched_shape_ = shape;
        watched_mark_ = &mark;
    }
    // A fixed number of values per object, written in place.
    constexpr size_t kPerObject = 18;
    out.assign(2 + watched_.size() * kPerObject + (scene ? 1 + watched_modals_.size() : 0), 0.0f);
    float* f = out.data();
    *f++ = static_cast<float>(w);
    *f++ = static_cast<float>(h);
    alone = true;
    for (size_t i = 0; i < watched_.size(); ++i, f += kPerObject) {
        const Watched& it = watched_[i];
        const engine::Object& o = *it.object;
        const engine::Vec3& p = o.local_position();
        const engine::Vec3& sc = o.local_scale();
        // The marker's own anchors and flag are what is being worked out: left out.
        if (!it.is_mark) f[0] = o.active_in_hierarchy() ? 1.0f : 0.0f;
        f[1] = p.x;
        f[2] = p.y;
        f[3] = sc.x;
        f[4] = sc.y;
        if (const engine::UiRect* r = it.rect; r && (it.is_mark || r->enabled())) {
            f[5] = 1;
            if (!it.is_mark) {
                f[6] = r->anchor_min.x;
                f[7] = r->anchor_min.y;
                f[8] = r->anchor_max.x;
                f[9] = r->anchor_max.y;
            }
            f[10] = r->offset_min.x;
            f[11] = r->offset_min.y;
            f[12] = r->offset_max.x;
            f[13] = r->offset_max.y;
        }
        const bool panels = it.hides_under_panels && it.hides_under_panels->enabled();
        const bool dialogs = it.hides_under_dialogs && it.hides_under_dialogs->enabled();
        f[14] = (panels ? 1.0f : 0.0f) + (dialogs ? 2.0f : 0.0f);
        if (panels || dialogs) alone = false;
        if (i < chain_length_)
            if (const engine::Canvas* c = it.canvas; c && c->enabled()) {
                f[15] = 1;
                f[16] = c->reference_width;
                f[17] = c->reference_height;
            }
    }
    // A dialog on show leaves the panel out of the layout.
    if (scene) {
        *f++ = static_cast<float>(shape & 0xffffff);
        for (const auto& [o, m] : watched_modals_)
            *f++ = o->active_in_hierarchy() && m && m->enabled() ? 1.0f : 0.0f;
    }
}

void RouteGuide::keep_marker_clear(engine::Object& mark, engine::UiRect& rect,
                                   const engine::Vec3& at) {
    rect.anchor_min = at;
    rect.anchor_max = at;
    engine::Object* panel = mark.parent();
    if (!panel) return;
    const engine::Input& input = engine::Input::get();
    int w = input.screen_width(), h = input.screen_height();
    if (w <= 0 || h <= 0) {
        w = ui::kScriptWidth;
        h = ui::kScriptHeight;
    }
    // Laying the whole interface out is the costly part: while the marker stays within a pixel
    // of where it was last kept clear and nothing around it changed, it keeps the same shift.
    bool alone = false;
    describe_surroundings(mark, *panel, w, h, surroundings_, alone);
    // Compared bit for bit: the same bits lay out the same.
    const bool same_surroundings = cleared_ &&
                                   surroundings_.size() == cleared_surroundings_.size() &&
                                   std::memcmp(surroundings_.data(), cleared_surroundings_.data(),
                                               surroundings_.size() * sizeof(float)) == 0;
    if (same_surroundings && std::fabs(at.x - cleared_at_.x) * static_cast<float>(w) < 1 &&
        std::fabs(at.y - cleared_at_.y) * static_cast<float>(h) < 1) {
        rect.anchor_min = at + cleared_shift_;
        rect.anchor_max = at + cleared_shift_;
        return;
    }
    // Moved, with nothing around it changed: the boxes lie where the last layout put them, and
    // only the marker is laid out again (unless its boxes give way to panels elsewhere, which
    // only a whole layout tells).
    const bool only_marker = same_surroundings && alone;
    cleared_ = true;
    cleared_at_ = at;
    cleared_shift_ = {};
    cleared_surroundings_.swap(surroundings_);
    // A few passes: moved off one box, the marker may land on its neighbour. Only the marker
    // moves between them.
    for (int pass = 0; pass < 4; ++pass) {
        if ((pass == 0 && !only_marker) || !ui::lay_out_again(items_, mark))
            items_ = ui::layout_ui(engine::engine().scene(), w, h);
        const ui::UiItem* m = ui::item_of(items_, &mark);
        const ui::UiItem* p = ui::item_of(items_, panel);
        if (!m || !p || p->rect.w <= 0 || p->rect.h <= 0) return;
        const ui::Rect* box = nullptr;
        for (const ui::UiItem& it : items_)
            if (it.object != &mark && it.object->parent() == panel && overlap(m->rect, it.rect)) {
                box = &it.rect;
                break;
            }
        if (!box) return;
        const ui::Rect& r = m->rect;
        const float dx[] = {box->x - (r.x + r.w), box->x + box->w - r.x, 0, 0};
        const float dy[] = {0, 0, box->y - (r.y + r.h), box->y + box->h - r.y};
        int best = -1;
        for (int k = 0; k < 4; ++k) {
            const ui::Rect moved{r.x + dx[k], r.y + dy[k], r.w, r.h};
            const bool on_panel = moved.x >= p->rect.x && moved.y >= p->rect.y &&
                                  moved.x + moved.w <= p->rect.x + p->rect.w &&
                                  moved.y + moved.h <= p->rect.y + p->rect.h;
            if (on_panel && (best < 0 || std::fabs(dx[k]) + std::fabs(dy[k]) <
                                             std::fabs(dx[best]) + std::fabs(dy[best])))
                best = k;
        }
        if (best < 0) return;
        const engine::Vec3 step{dx[best] / p->rect.w, dy[best] / p->rect.h, 0};
        rect.anchor_min = rect.anchor_min + step;
        rect.anchor_max = rect.anchor_max + step;
        cleared_shift_ = rect.anchor_min - at;
    }
}

void RouteGuide::show_speed(engine::Object* bus) {
    auto* vehicle = bus ? bus->get_component<engine::VehicleController>() : nullptr;
    const long kmh = vehicle ? std::lround(std::fabs(vehicle->speed_kmh)) : 0;
    show_number(speed_txt.get(), speed_shown_, static_cast<float>(kmh),
                [kmh](char* line, size_t size) {
                    std::snprintf(line, size, "%d km/h", static_cast<int>(kmh));
                });
}

void RouteGuide::show_countdown() {
    engine::Text* t = time_txt.get();
    if (t)
        for (engine::ObjRef& part : time_frame)
            if (engine::Object* o = part.get()) o->set_active(t->object().active_self());
    Timer* timer = Timer::instance.get();
    if (!t || !timer) return;
    warning = timer->StartTime < warning_seconds && timer->StartTime > 0;
    if (!warning) {
        t->color = time_colour_;
        t->font_size = time_font_size_;
        return;
    }
    // Twice a second, in real time so it goes on over the pause panel's dimming.
    float beat = 0.5f + 0.5f * std::sin(static_cast<float>(engine::engine().real_time()) * 4 * kPi);
    t->color = {1, 0.25f + 0.15f * beat, 0.2f, 1};
    t->font_size = time_font_size_ * (1 + 0.15f * beat);
}

void RouteGuide::reflect(engine::ClassBuilder<RouteGuide>& c) {
    c.field("marker", &RouteGuide::marker)
        .field("arrow_txt", &RouteGuide::arrow_txt)
        .field("distance_txt", &RouteGuide::distance_txt)
        .field("aboard_box", &RouteGuide::aboard_box)
        .field("aboard_txt", &RouteGuide::aboard_txt)
        .field("message_box", &RouteGuide::message_box)
        .field("message_txt", &RouteGuide::message_txt)
        .field("speed_txt", &RouteGuide::speed_txt)
        .field("time_txt", &RouteGuide::time_txt)
        .field("time_frame", &RouteGuide::time_frame)
        .field("message_seconds", &RouteGuide::message_seconds)
        .field("warning_seconds", &RouteGuide::warning_seconds)
        .field("target", &RouteGuide::target)
        .field("distance", &RouteGuide::distance)
        .field("way_point", &RouteGuide::way_point)
        .field("on_screen", &RouteGuide::on_screen)
        .field("aboard", &RouteGuide::aboard)
        .field("waiting", &RouteGuide::waiting)
        .field("stops_done", &RouteGuide::stops_done)
        .field("boarding", &RouteGuide::boarding)
        .field("getting_off", &RouteGuide::getting_off)
        .field("message", &RouteGuide::message)
        .field("message_left", &RouteGuide::message_left)
        .field("warning", &RouteGuide::warning);
}
