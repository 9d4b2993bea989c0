/*
 * Holds the volume of the AudioSource on its own object at the saved music or sound level. The
 * start looks the source up, and each frame sets it from levels cached until the save's version
 * changes.
 */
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
    // Without a source there is nothing to set.
    if (!source) return;
    if (const std::uint64_t v = saved::store().version(); v != read_version_) {
        music_ = saved::get_float(key::Music);
        sound_ = saved::get_float(key::Sound);
        read_version_ = v;
    }
    // With both flags set the sound level wins.
    if (is_music) source->set_volume(music_);
    if (is_sound) source->set_volume(sound_);
}

void AudioPause::reflect(engine::ClassBuilder<AudioPause>& c) {
    c.field("is_music", &AudioPause::is_music)
        .field("is_sound", &AudioPause::is_sound)
        .field("audio_source", &AudioPause::audio_source);
}
