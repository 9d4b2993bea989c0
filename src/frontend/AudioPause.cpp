#include "AudioPause.h"

#include "core/SavedKeys.h"

void AudioPause::on_start() {
    audio_source = object().get_component<engine::AudioSource>();
    follow();
}

void AudioPause::on_frame() {
    follow();
}

void AudioPause::follow() {
    engine::AudioSource* source = audio_source.get();
    if (!source) return;
    // With both flags set the sound level wins.
    if (is_music) source->set_volume(saved::get_float(key::Music));
    if (is_sound) source->set_volume(saved::get_float(key::Sound));
}

void AudioPause::reflect(engine::ClassBuilder<AudioPause>& c) {
    c.field("is_music", &AudioPause::is_music)
        .field("is_sound", &AudioPause::is_sound)
        .field("audio_source", &AudioPause::audio_source);
}
