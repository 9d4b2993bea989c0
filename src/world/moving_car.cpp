#include "moving_car.h"

#include "core/GameManager1.h"
#include "platform/log/Log.h"
#include "platform/physics/Physics.h"

bool moving_car::stop_moving = false;

engine::Object* moving_car::waypoint(std::int32_t index) const {
    if (index < 0 || index >= static_cast<std::int32_t>(drons_moves_point.size())) return nullptr;
    return drons_moves_point[index].get();
}

void moving_car::on_start() {
    adsource = object().get_component<engine::AudioSource>();
    count = start_point;
    engine::Object* first = waypoint(start_point);
    temp = first;
    if (!first) {
        logging::warn(object().path(), ": moving_car has no waypoint ", start_point,
                      " to start from; it stands");
        return;
    }
    object().set_position(first->position());
    object().set_rotation(first->rotation());
}

void moving_car::on_activate() {
    // Contacts end without a report while the car is away; it starts afresh when it comes back.
    bus_ahead = false;
    touching_bus = {};
}

void moving_car::on_physics_step() {
    engine::Object* touching = touching_bus.get();
    bool give_way = bus_ahead || (touching && touching->active_in_hierarchy());
    bus_ahead = false;  // the reports of this step say it again while the bus is still there
    if (stop_moving && !give_way) dron_mosqitue_move();
}

namespace {

// The player's bus and a race's AI bus: a car gives way to both.
bool is_bus(const engine::Object& o) {
    return o.tag() == "Player" || o.tag() == "AI";
}

}  // namespace

void moving_car::note_bus(engine::Object& other) {
    if (bus_ahead || !is_bus(other)) return;
    // Only the car's own volume counts, not the bus's volumes touching the car.
    engine::PhysicsWorld* world = engine::PhysicsWorld::find(engine::engine());
    bus_ahead = world && world->in_trigger(object(), other);
}

void moving_car::dron_mosqitue_move() {
    auto& eng = engine::engine();
    // A whole number of units per second from 6 to 13, drawn afresh every step.
    speed = static_cast<float>(eng.random_range(6, 14));
    engine::Object* target = temp.get();
    if (!target) return;
    engine::Object& car = object();
    engine::Vec3 to = target->position();
    engine::Vec3 gap = to - car.position();
    float step = speed * eng.delta_time();
    float left = gap.length();
    if (left > step) {
        car.set_position(car.position() + gap * (step / left));
        return;
    }
    car.set_position(to);
    car.set_rotation(target->rotation());
    std::int32_t n = static_cast<std::int32_t>(drons_moves_point.size());
    count = n > 0 ? (count + 1) % n : 0;
    // A missing entry keeps the car on its waypoint for this step; it heads on from the next.
    if (engine::Object* next = waypoint(count)) temp = next;
}

void moving_car::on_trigger_enter(engine::Object& other) {
    if (other.tag() == "car" && GameManager1::is_light_red) stop_moving = false;
    note_bus(other);
}

void moving_car::on_trigger_stay(engine::Object& other) {
    if (other.tag() == "car" && !GameManager1::is_light_red) stop_moving = true;
    note_bus(other);
}

void moving_car::on_collision_enter(engine::Object& other) {
    if (is_bus(other)) touching_bus = &other;
    if (other.tag() == "Player") schedule("destroy_car", 0.7f);
}

void moving_car::on_collision_exit(engine::Object& other) {
    if (is_bus(other) && touching_bus.get() == &other) touching_bus = {};
    if (other.tag() == "Player") stop_moving = true;
}

void moving_car::destroy_car() {
    auto& eng = engine::engine();
    engine::Object& car = object();
    if (!explosion_particle.empty()) eng.instantiate(explosion_particle, car.position(), {});
    if (engine::AudioSource* a = adsource.get()) a->play_one_shot(explosion_sound);
    car.set_active(false);
    schedule("again_instial", 10);
}

void moving_car::again_instial() {
    object().set_active(true);
}

void moving_car::reflect(engine::ClassBuilder<moving_car>& c) {
    c.field("drons_moves_point", &moving_car::drons_moves_point)
        .field("start_point", &moving_car::start_point)
        .field("speed", &moving_car::speed)
        .field("count", &moving_car::count)
        .field("temp", &moving_car::temp)
        .global("stop_moving", &moving_car::stop_moving)
        .field("explosion_particle", &moving_car::explosion_particle)
        .field("explosion_sound", &moving_car::explosion_sound)
        .field("adsource", &moving_car::adsource)
        .field("bus_ahead", &moving_car::bus_ahead)
        .field("touching_bus", &moving_car::touching_bus)
        .op("dron_mosqitue_move", &moving_car::dron_mosqitue_move)
        .op("destroy_car", &moving_car::destroy_car)
        .op("again_instial", &moving_car::again_instial);
}
