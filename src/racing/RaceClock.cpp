/*
 * Each frame adds the frame time while the race is being driven, then turns the total into
 * minutes, seconds and tenths for the label. Counting comes before the label check, so the time
 * runs even without a label.
 */
#include "RaceClock.h"

#include <cmath>
#include <cstdio>

#include "RaceModeUI.h"
#include "platform/vehicle/Vehicle.h"

void RaceClock::on_frame() {
    RaceModeUI* ui = RaceModeUI::instance.get();
    engine::Object* panel = ui ? ui->ingame_panel.get() : nullptr;
    engine::Object* bus = engine::engine().find_with_tag("Player");
    auto* vehicle = bus ? bus->get_component<engine::VehicleController>() : nullptr;
    // The finish takes the bus out of the player's hands: the clock stops there.
    if (panel && panel->active_in_hierarchy() && vehicle && vehicle->enabled())
        seconds += engine::engine().delta_time();
    engine::Text* t = label.get();
    if (!t) return;
    // Tenths are cut off, not rounded: 83.46 s gives 834, which prints as 1:23.4 (834 / 600 = 1,
    // 83 % 60 = 23, 834 % 10 = 4).
    int tenths = static_cast<int>(std::floor(seconds * 10));
    if (tenths == shown_tenths_ && t->text == shown_) return;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d:%02d.%d", tenths / 600, tenths / 10 % 60, tenths % 10);
    shown_tenths_ = tenths;
    shown_ = buf;
    t->text = shown_;
}

void RaceClock::reflect(engine::ClassBuilder<RaceClock>& c) {
    c.field("label", &RaceClock::label).field("seconds", &RaceClock::seconds);
}
