/*
 * Plays the gate's animation at each entry of a "Player" object; with no gate set, nothing
 * happens.
 */
#include "Animationtriger.h"

void Animationtriger::on_trigger_enter(engine::Object& other) {
    if (other.tag() != "Player") return;
    if (engine::Animator* a = gate.get()) {
        a->set_enabled(true);
        a->play("gate_animation_levl6");
    }
}

void Animationtriger::reflect(engine::ClassBuilder<Animationtriger>& c) {
    c.field("gate", &Animationtriger::gate);
}
