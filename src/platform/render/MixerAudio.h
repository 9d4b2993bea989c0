#pragma once
// The audio backend of the window build: SDL2_mixer playing the clips of Synth.h. Each playing
// channel keeps following its source's volume, read again every frame, so a level a follower
// writes straight into AudioSource::volume is heard at once. A source's looping clip (the engine,
// music, a siren) also follows its pitch.
//
// A clip is made the first time it is asked for, on a thread of its own: a tune takes tens of
// milliseconds to make, which the frame must not wait for. What is asked to play meanwhile starts
// at the first frame after its clip is made (unless it was stopped or its source went away).

#include <SDL_mixer.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/Audio.h"

namespace render {

// Fills `frames` samples of `out` from a looping clip, starting at sample `position` (moved on,
// wrapped) and stepping `pitch` samples per sample with linear interpolation.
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
    // Once a frame: clips made since the last frame start where they were asked for; volumes
    // follow their sources; finished channels are let go.
    void follow_volumes();
    // Waits until every clip asked for so far is made, then starts what waited for them (tests).
    void finish_making();

  private:
    struct Clip {
        std::vector<std::int16_t> samples;
        Mix_Chunk* chunk = nullptr;
        bool made = false;  // false while the maker works on it; made with no chunk: silent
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
    // A sound asked for before its clip was made.
    struct Waiting {
        engine::WeakRef<engine::AudioSource> source;
        std::string clip;
        bool loop, main;
    };
    static void voice_effect(int channel, void* stream, int length, void* voice);
    // The clip by its scene name, asked of the maker the first time.
    Clip& clip(const std::string& name);
    int start(engine::AudioSource& source, const std::string& clip, bool loop, bool main);
    int play_now(engine::AudioSource& source, const std::string& name, bool loop, bool main);
    // Takes the clips the maker has finished and starts what waited for them.
    void take_made_clips();
    void make_clips();  // the maker thread

    std::mutex making_mutex_;
    std::condition_variable making_changed_;
    std::deque<std::pair<std::string, std::string>> to_make_;  // scene name, our sound's name
    std::vector<std::pair<std::string, std::vector<std::int16_t>>> made_;
    bool making_ = false, stop_making_ = false;
    std::thread maker_;
    std::vector<Waiting> waiting_;

    bool open_ = false;
    std::map<std::string, Clip> clips_;  // by the name the scenes use
    std::map<std::string, std::string> names_;
    std::vector<std::int16_t> silence_;
    Mix_Chunk* silent_chunk_ = nullptr;
    std::vector<Playing> playing_;
};

}  // namespace render
