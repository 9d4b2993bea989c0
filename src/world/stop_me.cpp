/*
 * Pauses the path follower on the Player's entry and resumes it on exit. Follower and body are
 * each looked up afresh, from the zone's object upwards, so they may sit on different ancestors; a
 * missing one is skipped.
 */
#include "stop_me.h"

#include "platform/path/Path.h"
#include "platform/physics/Physics.h"

namespace {

template <typename T>
T* in_parents(engine::Object& from) {
    for (engine::Object* o = &from; o; o = o->parent())
        if (T* t = o->get_component<T>()) return t;
    return nullptr;
}

}  // namespace

void stop_me::on_trigger_enter(engine::Object& other) {
    if (other.tag() != "Player") return;
    if (auto* f = in_parents<engine::PathFollower>(object())) f->pause();
}

void stop_me::on_trigger_exit(engine::Object& other) {
    if (other.tag() != "Player") return;
    if (auto* f = in_parents<engine::PathFollower>(object())) f->resume();
    if (auto* rb = in_parents<engine::Rigidbody>(object())) rb->use_gravity = true;
}

void stop_me::reflect(engine::ClassBuilder<stop_me>&) {}
