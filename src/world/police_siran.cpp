/*
 * Lights one lamp, darkens the other and flips the flag for the next step. From the default false,
 * blue comes first. The siren is muted through its volume, not stopped.
 */
#include "police_siran.h"

#include "core/GameManager1.h"
#include "platform/audio/Audio.h"

void police_siran::on_physics_step() {
    engine::Object* r = red.get();
    engine::Object* b = blue.get();
    if (r) r->set_active(is_change);
    if (b) b->set_active(!is_change);
    is_change = !is_change;
    if (auto* a = object().get_component<engine::AudioSource>())
        a->set_volume(GameManager1::is_sound_playing ? 0.7f : 0.0f);
}

void police_siran::reflect(engine::ClassBuilder<police_siran>& c) {
    c.field("red", &police_siran::red)
        .field("blue", &police_siran::blue)
        .field("is_change", &police_siran::is_change);
}
