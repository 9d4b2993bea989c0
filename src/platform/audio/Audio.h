#pragma once
// Audio sources and the backend that makes them heard. Without a backend (headless, tests) the
// sources keep their state and count what they were asked to play, and nothing sounds.

#include <string>

#include "platform/engine/Engine.h"

namespace engine {

class AudioSource;

class AudioBackend {
  public:
    virtual ~AudioBackend() = default;
    virtual void play(AudioSource& source) = 0;
    virtual void stop(AudioSource& source) = 0;
    virtual void play_one_shot(AudioSource& source, const std::string& clip) = 0;
    // Volume or pitch changed on a playing source.
    virtual void update(AudioSource& source) = 0;
    virtual void forget(AudioSource& source) = 0;
};

// The backend is the engine's: each engine has its own (none until one is set).
void set_audio_backend(Engine& engine, AudioBackend* backend);
AudioBackend* audio_backend(Engine& engine);
// The current engine's; audio_backend() is nullptr while there is no engine.
void set_audio_backend(AudioBackend* backend);
AudioBackend* audio_backend();

class AudioSource : public Component {
  public:
    std::string clip;
    float volume = 1;  // 0..1; levels above 1 play as full volume
    float pitch = 1;
    bool loop = false;
    bool play_on_awake = false;  // plays whenever the source becomes active

    void play();
    void stop();
    bool is_playing() const { return playing_; }
    // Starts a clip once without stopping what the source plays.
    void play_one_shot(const std::string& clip_name);
    void set_volume(float v);
    float effective_volume() const { return volume < 0 ? 0 : (volume > 1 ? 1 : volume); }

    // What was asked of it, for scripts and tests.
    int plays = 0;
    int one_shots = 0;
    std::string last_one_shot;

    void on_activate() override;
    void on_deactivate() override;
    void on_destroy() override;

    static void reflect(ClassBuilder<AudioSource>& c);

  private:
    bool playing_ = false;
};

void register_audio_classes(Registry& registry);

}  // namespace engine
