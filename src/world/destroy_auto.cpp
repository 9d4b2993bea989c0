/*
 * Chooses the ending once, at start: hide_me is scheduled by the name reflect registers, or the
 * engine destroys the object after the delay.
 */
#include "destroy_auto.h"

void destroy_auto::on_start() {
    if (auto_disbale)
        schedule("hide_me", time);
    else
        engine::engine().destroy(&object(), time);
}

void destroy_auto::hide_me() {
    object().set_active(false);
}

void destroy_auto::reflect(engine::ClassBuilder<destroy_auto>& c) {
    c.field("auto_disbale", &destroy_auto::auto_disbale)
        .field("time", &destroy_auto::time)
        .op("hide_me", &destroy_auto::hide_me);
}
