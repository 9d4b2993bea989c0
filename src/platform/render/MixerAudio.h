#pragma once
// The audio backend of the window build: SDL2_mixer playing the clips of Synth.h. Each playing
// channel keeps following its source's volume, read again every frame, so a level a follower
// writes straight into AudioSource::volume is heard at once. A source's looping clip (the engine,
// music, a siren) also follows its pitch.

#include <SDL_mixer.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/Audio.h"

namespace render {

// Fills `frames` stereo frames of `out` from a looping stereo clip, starting at frame `position`
// (moved on, wrapped) and stepping `pitch` frames per frame with linear interpolation.
void render_loop(const std::vector<std::int16_t>& clip, double& position, float pitch,
                 std::int16_t* out, int frames);

class MixerAudio : public engine::AudioBackend {
  public:
    // Opens the audio device; ok() is false (and the game stays silent) when there is none.
    // `sound_names` (optional, JSON: {"names": {"bus_engine": "engine", ...}}) lets scenes call
    // our sounds by their own clip names.
    explicit MixerAudio(const std::filesystem::path& sound_names = {});
    ~MixerAudio() override;
    MixerAudio(const MixerAudio&) = delete;
    MixerAudio& operator=(const MixerAudio&) = delete;
    bool ok() const { return open_; }

    void play(engine::AudioSource& source) override;
    void stop(engine::AudioSource& source) override;
    void play_one_shot(engine::AudioSource& source, const std::string& clip) override;
    void update(engine::AudioSource& source) override;
    void forget(engine::AudioSource& source) override;
    // Once a frame: volumes follow their sources; finished channels are let go.
    void follow_volumes();

  private:
    struct Clip {
        std::vector<std::int16_t> samples;
        Mix_Chunk* chunk = nullptr;
    };
    // A looping clip played at a pitch: the channel plays silence and an effect on it writes the
    // clip resampled (SDL_mixer has no pitch of its own). Read on the audio thread.
    struct Voice {
        const std::vector<std::int16_t>* clip;
        std::atomic<float> pitch{1};
        double position = 0;
    };
    struct Playing {
        int channel;
        engine::WeakRef<engine::AudioSource> source;
        bool main;                     // the source's own clip (stop() ends it), not a one-shot
        std::unique_ptr<Voice> voice;  // looping clips only
    };
    static void voice_effect(int channel, void* stream, int length, void* voice);
    Mix_Chunk* chunk(const std::string& name);
    int start(engine::AudioSource& source, const std::string& clip, bool loop, bool main);

    bool open_ = false;
    std::map<std::string, Clip> clips_;  // by the name the scenes use
    std::map<std::string, std::string> names_;
    std::vector<std::int16_t> silence_;
    Mix_Chunk* silent_chunk_ = nullptr;
    std::vector<Playing> playing_;
};

}  // namespace render
