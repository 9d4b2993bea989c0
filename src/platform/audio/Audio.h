#pragma once
// Audio sources and the backend that makes them heard. Without a backend (headless, tests) the
// sources keep their state and count what they were asked to play, and nothing sounds. Either
// way the engine keeps a log of every clip started, so scripts and tests can ask what was heard.

#include <map>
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

// How many times each clip (by the name the scene gives it) was started in an engine: a source's
// play() of its own clip and every one-shot an active source plays.
struct SoundLog {
    std::map<std::string, int> started;
    std::string last;  // the clip started most recently, empty before the first
    int count(const std::string& clip) const {
        auto it = started.find(clip);
        return it == started.end() ? 0 : it->second;
    }
};
const SoundLog& sound_log(Engine& engine);

class AudioSource : public Component {
  public:
    std::string clip;
    float volume = 1;  // 0..1; levels above 1 play as full volume (the player's level follows here)
    // A second factor, 0..1, for code that shapes the sound (the engine note's load), so it never
    // fights the level a follower writes into `volume`.
    float gain = 1;
    float pitch = 1;
    bool loop = false;
    bool play_on_awake = false;  // plays whenever the source becomes active

    void play();
    void stop();
    bool is_playing() const { return playing_; }
    // Starts a clip once without stopping what the source plays.
    void play_one_shot(const std::string& clip_name);
    void set_volume(float v);
    void set_gain(float g);
    // What is heard: volume times gain, each kept to 0..1.
    float effective_volume() const { return unit(volume) * unit(gain); }

    // What was asked of it, for scripts and tests.
    int plays = 0;
    int one_shots = 0;
    std::string last_one_shot;

    void on_activate() override;
    void on_deactivate() override;
    void on_destroy() override;

    static void reflect(ClassBuilder<AudioSource>& c);

  private:
    static float unit(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
    bool playing_ = false;
};

void register_audio_classes(Registry& registry);

}  // namespace engine
