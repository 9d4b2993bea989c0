/*
 * Keeps a backend pointer and a sound log for each engine, and turns calls on an AudioSource into
 * changes of its own state, log entries and backend calls. The source updates its fields and
 * counters before it looks for a backend, so they stay right when none is set. Both holders are
 * engine systems created on first need, and a source reaches them through the current engine.
 */
#include "Audio.h"

namespace engine {

namespace {
// The engine's hold on its backend.
struct AudioBackendSystem : System {
    // Not owned: nothing here deletes it, so whoever set it must set null before destroying it.
    AudioBackend* backend = nullptr;
};

struct SoundLogSystem : System {
    SoundLog log;
};

SoundLog& log_of(Engine& engine) {
    if (auto* held = engine.find_system<SoundLogSystem>()) return held->log;
    return engine.own_system(std::make_unique<SoundLogSystem>()).log;
}

// An empty clip name or a missing engine leaves the log as it was, though the source's own
// counters have already gone up.
void heard(const std::string& clip) {
    if (clip.empty() || !Engine::has_current()) return;
    SoundLog& log = log_of(Engine::current());
    ++log.started[clip];
    log.last = clip;
}
}  // namespace

const SoundLog& sound_log(Engine& engine) {
    return log_of(engine);
}

void set_audio_backend(Engine& engine, AudioBackend* backend) {
    auto* held = engine.find_system<AudioBackendSystem>();
    if (!held) {
        // Clearing a backend that was never set needs no holder.
        if (!backend) return;
        held = &engine.own_system(std::make_unique<AudioBackendSystem>());
    }
    held->backend = backend;
}

AudioBackend* audio_backend(Engine& engine) {
    auto* held = engine.find_system<AudioBackendSystem>();
    return held ? held->backend : nullptr;
}

// Needs a current engine; unlike the getter below, it does not check for one.
void set_audio_backend(AudioBackend* backend) {
    set_audio_backend(Engine::current(), backend);
}

AudioBackend* audio_backend() {
    return Engine::has_current() ? audio_backend(Engine::current()) : nullptr;
}

void AudioSource::play() {
    playing_ = true;
    ++plays;
    heard(clip);
    if (AudioBackend* b = audio_backend()) b->play(*this);
}

void AudioSource::stop() {
    // Makes a repeated stop harmless, so on_deactivate() can call it without asking whether
    // anything plays.
    if (!playing_) return;
    playing_ = false;
    if (AudioBackend* b = audio_backend()) b->stop(*this);
}

// The counters record what was asked, the log what was started: two calls on an inactive source
// raise one_shots by 2 and leave the log unchanged.
void AudioSource::play_one_shot(const std::string& clip_name) {
    if (clip_name.empty()) return;
    ++one_shots;
    last_one_shot = clip_name;
    if (!active_and_enabled()) return;
    heard(clip_name);
    if (AudioBackend* b = audio_backend()) b->play_one_shot(*this, clip_name);
}

// The value is stored as given and limited only in effective_volume(): volume 1.5 with gain 0.5 is
// heard at 0.5. A source that is not playing sends no update; the backend receives the source
// itself at the next play().
void AudioSource::set_volume(float v) {
    if (v == volume) return;
    volume = v;
    if (AudioBackend* b = audio_backend(); b && playing_) b->update(*this);
}

void AudioSource::set_gain(float g) {
    if (g == gain) return;
    gain = g;
    if (AudioBackend* b = audio_backend(); b && playing_) b->update(*this);
}

// Runs at every activation, so a play_on_awake source starts again each time its object is shown,
// while another stays stopped after being hidden.
void AudioSource::on_activate() {
    if (play_on_awake) play();
}

void AudioSource::on_deactivate() {
    stop();
}

// The backend was handed references to this source and must drop what it keeps for it before the
// object goes away.
void AudioSource::on_destroy() {
    if (AudioBackend* b = audio_backend()) b->forget(*this);
}

void AudioSource::reflect(ClassBuilder<AudioSource>& c) {
    c.field("clip", &AudioSource::clip)
        .field("volume", &AudioSource::volume)
        .field("gain", &AudioSource::gain)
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
