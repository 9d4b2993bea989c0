/*
 * Switches two objects in opposition by the bar's fill.
 */
#include "LevelIcon.h"

void LevelIcon::on_frame() {
    engine::Image* image = bar.get();
    if (!image) return;
    bool sounding = image->fill() > 0;
    // Activity is compared first, so set_active runs only when the state changes.
    if (engine::Object* o = on.get(); o && o->active_self() != sounding) o->set_active(sounding);
    if (engine::Object* o = off.get(); o && o->active_self() == sounding) o->set_active(!sounding);
}

void LevelIcon::reflect(engine::ClassBuilder<LevelIcon>& c) {
    c.field("bar", &LevelIcon::bar).field("on", &LevelIcon::on).field("off", &LevelIcon::off);
}
