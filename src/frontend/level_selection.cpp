/*
 * Publishes the career grid and redraws it on each activation, so progress saved meanwhile shows
 * on return.
 */
#include "level_selection.h"

engine::CompRef<level_selection> level_selection::instance;
// The count starts from the career mode's row.
std::int32_t level_selection::totel_level = modes::row(modes::kCareer).level_count;

void level_selection::on_activate() {
    instance = this;
    show_grid();
}

void level_selection::reflect(engine::ClassBuilder<level_selection>& c) {
    c.global("instance", &level_selection::instance)
        .global("totel_level", &level_selection::totel_level);
    reflect_grid(c);
}
