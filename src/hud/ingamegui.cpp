/*
 * Fills in the parking mode's side of DrivingInterface: its kind, its level count and its named
 * operations. The rest of the driving behaviour comes from the base class.
 */
#include "ingamegui.h"

#include "frontend/parkinglevelselection.h"

engine::CompRef<ingamegui> ingamegui::instance;

const InterfaceKind& ingamegui::kind() const {
    // Static, so the returned reference stays valid after the call.
    static constexpr InterfaceKind kKind{modes::kParking,
                                         {{modes::kCareer, modes::kParking}},
                                         {{modes::kCareer, modes::kSnow, modes::kParking}},
                                         false,
                                         false};
    return kKind;
}

std::int32_t ingamegui::level_count() const {
    return parkinglevelselection::totel_level;
}

void ingamegui::reflect(engine::ClassBuilder<ingamegui>& c) {
    reflect_driving(c);
    // Here next_park_level moves on a level; next_btn_pressed is registered too, but bound to
    // no_effect.
    c.op("home1_btn_pressed", &ingamegui::home1_btn_pressed)
        .op("next_park_level", &ingamegui::next_park_level)
        .op("next_btn_pressed", &ingamegui::no_effect)
        .op("doublerwrd", &ingamegui::doublerwrd)
        .op("Parkrestart_btn_pressed", &ingamegui::Parkrestart_btn_pressed);
}
