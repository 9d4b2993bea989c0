/*
 * Trigger events switch one camera object: entry checks the tag, while exit ignores which object
 * left.
 */
#include "BusPark.h"

#include "career/LevelInterface.h"

void BusPark::on_trigger_enter(engine::Object& other) {
    if (other.tag() == "cube") set_shown(PickPointcamera, true);
}

void BusPark::on_trigger_exit(engine::Object&) {
    set_shown(PickPointcamera, false);
}

void BusPark::reflect(engine::ClassBuilder<BusPark>& c) {
    c.field("PickPointcamera", &BusPark::PickPointcamera);
}
