/*
 * Switches the target object on or off on request; an unset target is skipped.
 */
#include "ShowHide.h"

#include "MenuHelpers.h"

void ShowHide::show() {
    menu::set_shown(target, true);
}

void ShowHide::hide() {
    menu::set_shown(target, false);
}

void ShowHide::reflect(engine::ClassBuilder<ShowHide>& c) {
    c.field("target", &ShowHide::target).op("show", &ShowHide::show).op("hide", &ShowHide::hide);
}
