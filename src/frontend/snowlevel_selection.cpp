/*
 * Makes itself the current snow grid on activation and then draws through LevelGrid, with the
 * number of levels taken from the snow row of the modes table.
 */
#include "snowlevel_selection.h"

engine::CompRef<snowlevel_selection> snowlevel_selection::instance;
std::int32_t snowlevel_selection::totel_level = modes::row(modes::kSnow).level_count;

void snowlevel_selection::on_activate() {
    instance = this;
    show_grid();
}

void snowlevel_selection::reflect(engine::ClassBuilder<snowlevel_selection>& c) {
    c.global("instance", &snowlevel_selection::instance)
        .global("totel_level", &snowlevel_selection::totel_level);
    reflect_grid(c);
}
