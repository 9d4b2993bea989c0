/*
 * Keeps one parked bus active, the one at the index the garage reports. The activation and each
 * frame run the same check.
 */
#include "DepotBus.h"

#include "garage/CarSelection.h"

void DepotBus::on_activate() {
    shown = -2;  // nothing settled yet: every bus is set on the first look
    show_current();
}

void DepotBus::on_frame() {
    show_current();
}

void DepotBus::show_current() {
    std::int32_t want = CarSelection::bus_to_drive();
    // A negative number, one past the end or an empty entry becomes -1, which matches no index and
    // hides all.
    if (want < 0 || static_cast<size_t>(want) >= buses.size() || !buses[static_cast<size_t>(want)])
        want = -1;
    if (want == shown) return;
    for (size_t i = 0; i < buses.size(); ++i)
        if (engine::Object* bus = buses[i].get())
            bus->set_active(static_cast<std::int32_t>(i) == want);
    shown = want;
}

void DepotBus::reflect(engine::ClassBuilder<DepotBus>& c) {
    c.field("buses", &DepotBus::buses).field("shown", &DepotBus::shown);
}
