/*
 * A hit by the Player sets the fall, plays a voice and starts a chain of timers: disable_object
 * hides the pedestrian and itself schedules enable_object, so the 5 s count from the vanishing, 7
 * s after the hit.
 */
#include "walkingDie.h"

void walkingDie::on_start() {
    if (engine::Object* o = engine::engine().find_with_tag("interactiveSound"))
        intrcsound = o->get_component<interactiveSound>();
    if (!die_animator) die_animator = object().get_component<engine::Animator>();
}

void walkingDie::on_collision_enter(engine::Object& other) {
    if (other.tag() != "Player") return;
    if (engine::Animator* a = die_animator.get()) a->set_bool("Die", true);
    if (interactiveSound* s = intrcsound.get()) {
        if (is_famele)
            s->play_female();
        else
            s->play_male();
    }
    schedule("disable_object", 2);
}

void walkingDie::disable_object() {
    object().set_active(false);
    // The return relies on this timer running while the object is inactive.
    schedule("enable_object", 5);
}

void walkingDie::enable_object() {
    object().set_active(true);
}

void walkingDie::reflect(engine::ClassBuilder<walkingDie>& c) {
    c.field("intrcsound", &walkingDie::intrcsound)
        .field("die_animator", &walkingDie::die_animator)
        .field("is_famele", &walkingDie::is_famele)
        .op("disable_object", &walkingDie::disable_object)
        .op("enable_object", &walkingDie::enable_object);
}
