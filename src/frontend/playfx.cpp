#include "playfx.h"

#include "core/GameManager1.h"

engine::CompRef<playfx> playfx::instance;

void playfx::on_activate() {
    instance = this;
}

void playfx::on_start() {
    audio_source = object().get_component<engine::AudioSource>();
}

void playfx::Click() {
    // The copy of the sound level, not the saved one: it changes only when the menu reactivates.
    if (GameManager1::sound_value <= 0) return;
    if (engine::AudioSource* source = audio_source.get()) source->play_one_shot(click_sound);
}

void playfx::reflect(engine::ClassBuilder<playfx>& c) {
    c.field("click_sound", &playfx::click_sound)
        .field("audio_source", &playfx::audio_source)
        .global("instance", &playfx::instance)
        .op("Click", &playfx::Click);
}
