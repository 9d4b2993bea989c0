/*
 * Writes its Speed into the controller of an AI-tagged object on entry; nothing is put back when
 * the object leaves.
 */
#include "AISpeed.h"

#include "platform/vehicle/Vehicle.h"

void AISpeed::on_trigger_enter(engine::Object& other) {
    if (other.tag() != "AI") return;
    if (auto* ai = other.get_component<engine::AiVehicleController>()) ai->max_speed = Speed;
}

void AISpeed::reflect(engine::ClassBuilder<AISpeed>& c) {
    c.field("Speed", &AISpeed::Speed);
}
