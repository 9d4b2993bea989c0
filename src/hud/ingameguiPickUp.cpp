/*
 * Fills in the career mode's side of DrivingInterface, with the career level list as the source of
 * its level count. Its operations forward to the base class's shared handling.
 */
#include "ingameguiPickUp.h"

#include "frontend/level_selection.h"

engine::CompRef<ingameguiPickUp> ingameguiPickUp::instance;

// Callers get a reference to one constant shared by all instances, so nothing here may depend on
// an instance's state.
const InterfaceKind& ingameguiPickUp::kind() const {
    static constexpr InterfaceKind kKind{modes::kCareer,
                                         {{modes::kCareer, modes::kParking}},
                                         {{modes::kCareer, modes::kSnow}},
                                         false,
                                         false};
    return kKind;
}

std::int32_t ingameguiPickUp::level_count() const {
    return level_selection::totel_level;
}

void ingameguiPickUp::reflect(engine::ClassBuilder<ingameguiPickUp>& c) {
    // Registers the shared driving members before this class's own operations.
    reflect_driving(c);
    c.op("home1_btn_pressed", &ingameguiPickUp::home1_btn_pressed)
        .op("next_btn_pressed", &ingameguiPickUp::next_btn_pressed)
        .op("doublerewrd", &ingameguiPickUp::doublerewrd)
        .op("Parkrestart_btn_pressed", &ingameguiPickUp::Parkrestart_btn_pressed);
}
