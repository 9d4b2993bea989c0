/*
 * Swaps the failure view for the in-game view on a revive. Both panels start hidden, and an unset
 * panel reference is skipped.
 */
#include "riveve_ads.h"

namespace {
void set_shown(const engine::ObjRef& object, bool shown) {
    if (engine::Object* o = object.get()) o->set_active(shown);
}
}  // namespace

void riveve_ads::on_create() {
    set_shown(ingame_panel, false);
    set_shown(fail_panel, false);
}

void riveve_ads::revive_again() {
    // Game time runs at normal speed again, whatever scale was set before the revive.
    engine::engine().set_time_scale(1);
    set_shown(ingame_panel, true);
    set_shown(fail_panel, false);
    object().set_active(false);
}

void riveve_ads::reflect(engine::ClassBuilder<riveve_ads>& c) {
    c.field("fail_panel", &riveve_ads::fail_panel)
        .field("ingame_panel", &riveve_ads::ingame_panel)
        .op("revive_again", &riveve_ads::revive_again);
}
