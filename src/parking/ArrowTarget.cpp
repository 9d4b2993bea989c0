/*
 * Hands its target to the shared parking_sign on activation, null included.
 */
#include "ArrowTarget.h"

#include "parking_sign.h"

void ArrowTarget::on_activate() {
    parking_sign::set_target(target.get());
}

void ArrowTarget::reflect(engine::ClassBuilder<ArrowTarget>& c) {
    c.field("target", &ArrowTarget::target);
}
