/*
 * Makes itself the current parking grid on activation and then draws through LevelGrid, with the
 * number of levels taken from the parking row of the modes table.
 */
#include "parkinglevelselection.h"

engine::CompRef<parkinglevelselection> parkinglevelselection::instance;
std::int32_t parkinglevelselection::totel_level = modes::row(modes::kParking).level_count;

void parkinglevelselection::on_activate() {
    instance = this;
    show_grid();
}

void parkinglevelselection::reflect(engine::ClassBuilder<parkinglevelselection>& c) {
    c.global("instance", &parkinglevelselection::instance)
        .global("totel_level", &parkinglevelselection::totel_level);
    reflect_grid(c);
}
