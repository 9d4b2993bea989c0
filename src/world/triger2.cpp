/*
 * Sets "OpenDoor" on each leaf that is present, so one missing leaf does not keep the other shut.
 */
#include "triger2.h"

void triger2::on_trigger_enter(engine::Object& other) {
    if (other.tag() != "cube") return;
    if (engine::Animator* a = myDoor.get()) a->set_bool("OpenDoor", true);
    if (engine::Animator* a = myDoorright.get()) a->set_bool("OpenDoor", true);
}

void triger2::reflect(engine::ClassBuilder<triger2>& c) {
    c.field("myDoor", &triger2::myDoor).field("myDoorright", &triger2::myDoorright);
}
