#include "trafic_light.h"

#include "core/GameManager1.h"

void trafic_light::show(bool green, bool yellow, bool red) {
    if (engine::Object* o = green_light.get()) o->set_active(green);
    if (engine::Object* o = yellow_light.get()) o->set_active(yellow);
    if (engine::Object* o = red_light.get()) o->set_active(red);
}

void trafic_light::on_start() {
    show(true, false, false);
}

void trafic_light::on_frame() {
    // Scaled time: a paused level holds every light where it is.
    lighting_time += engine::engine().delta_time();
    float t = lighting_time;
    if (t <= 5) {
        show(true, false, false);
        GameManager1::is_light_red = false;
    } else if (t <= 7) {
        show(false, true, false);
        GameManager1::is_light_red = false;
    } else if (t <= 13) {
        show(false, false, true);
        GameManager1::is_light_red = true;
    } else if (t <= 15) {
        show(false, true, false);
        GameManager1::is_light_red = false;
    } else {
        // Back to 1, not 0, and whatever the frame ran past 15 is dropped; the red flag is left
        // as the yellow phase wrote it.
        show(true, false, false);
        lighting_time = 1;
    }
}

void trafic_light::reflect(engine::ClassBuilder<trafic_light>& c) {
    c.field("lighting_time", &trafic_light::lighting_time)
        .field("green_light", &trafic_light::green_light)
        .field("yellow_light", &trafic_light::yellow_light)
        .field("red_light", &trafic_light::red_light);
}
