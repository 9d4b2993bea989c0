#include "Audio.h"

namespace engine {

namespace {
AudioBackend* g_backend = nullptr;
}

void set_audio_backend(AudioBackend* backend) {
    g_backend = backend;
}
AudioBackend* audio_backend() {
    return g_backend;
}

void AudioSource::play() {
    playing_ = true;
    ++plays;
    if (g_backend) g_backend->play(*this);
}

void AudioSource::stop() {
    if (!playing_) return;
    playing_ = false;
    if (g_backend) g_backend->stop(*this);
}

void AudioSource::play_one_shot(const std::string& clip_name) {
    if (clip_name.empty()) return;
    ++one_shots;
    last_one_shot = clip_name;
    if (g_backend && active_and_enabled()) g_backend->play_one_shot(*this, clip_name);
}

void AudioSource::set_volume(float v) {
    if (v == volume) return;
    volume = v;
    if (g_backend && playing_) g_backend->update(*this);
}

void AudioSource::on_activate() {
    if (play_on_awake) play();
}

void AudioSource::on_deactivate() {
    stop();
}

void AudioSource::on_destroy() {
    if (g_backend) g_backend->forget(*this);
}

void AudioSource::reflect(ClassBuilder<AudioSource>& c) {
    c.field("clip", &AudioSource::clip)
        .field("volume", &AudioSource::volume)
        .field("pitch", &AudioSource::pitch)
        .field("loop", &AudioSource::loop)
        .field("play_on_awake", &AudioSource::play_on_awake)
        .field("plays", &AudioSource::plays)
        .field("one_shots", &AudioSource::one_shots)
        .field("last_one_shot", &AudioSource::last_one_shot)
        .op("Play", &AudioSource::play)
        .op("Stop", &AudioSource::stop);
}

void register_audio_classes(Registry& registry) {
    registry.add<AudioSource>("AudioSource");
}

}  // namespace engine
