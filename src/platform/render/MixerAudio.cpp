/*
 * Plays clips through SDL_mixer while a second thread synthesizes them. A request looks its clip
 * up by name; the first one queues the name for the maker thread and waits in a list, and the
 * frame's call to follow_volumes collects finished samples and starts what waited. Only the queue,
 * the results and two flags are shared with the maker, under one mutex; the clip table and the
 * list of playing channels are left to the callers' thread. Looping clips are resampled on the
 * audio thread, which reads sample buffers and a Voice that must therefore outlive the channel's
 * playing.
 */
#include "MixerAudio.h"

#ifdef __linux__
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>

#include "Synth.h"
#include "platform/log/Log.h"

namespace render {

void render_loop(const std::vector<std::int16_t>& clip, double& position, float pitch,
                 std::int16_t* out, int frames) {
    auto length = static_cast<double>(clip.size());
    if (length < 1) {
        std::fill(out, out + frames, std::int16_t{0});
        return;
    }
    // A pitch of zero or below holds the current sample instead of running backwards.
    double step = pitch > 0 ? pitch : 0;
    for (int i = 0; i < frames; ++i) {
        auto a = static_cast<size_t>(position);
        // The last sample blends into the first, so the loop has no gap: with 4 samples and
        // position 3.5, the output is half sample 3 and half sample 0.
        size_t b = a + 1 < clip.size() ? a + 1 : 0;
        double t = position - static_cast<double>(a);
        out[i] = static_cast<std::int16_t>(clip[a] * (1 - t) + clip[b] * t);
        position += step;
        while (position >= length) position -= length;
    }
}

// Runs on the audio thread and overwrites the channel's silence. The length comes in bytes, two
// for each mono sample; position is touched only here once the channel plays, so unlike the pitch
// it need not be atomic.
void MixerAudio::voice_effect(int, void* stream, int length, void* data) {
    auto* voice = static_cast<Voice*>(data);
    render_loop(*voice->clip, voice->position, voice->pitch.load(),
                static_cast<std::int16_t*>(stream), length / 2);
}

MixerAudio::MixerAudio(const std::filesystem::path& sound_names) {
    if (!sound_names.empty() && std::filesystem::exists(sound_names)) {
        std::ifstream in(sound_names);
        auto data = nlohmann::json::parse(in, nullptr, false);
        if (data.is_discarded() || !data.contains("names") || !data["names"].is_object()) {
            logging::error(sound_names.string(), ": not JSON with a \"names\" object; ignored");
        } else {
            for (auto& [name, sound] : data["names"].items()) {
                if (sound.is_string())
                    names_[name] = sound.get<std::string>();
                else
                    logging::error(sound_names.string(), ": sound of '", name, "' is not a text");
            }
        }
    }
    // Mono at our rate, exactly: SDL converts for the device, and the clips are made in this
    // format, which a device of another rate or channel count would play wrongly.
    if (Mix_OpenAudioDevice(kSampleRate, AUDIO_S16SYS, 1, 1024, nullptr, 0) != 0) {
        logging::warn("no audio device (", Mix_GetError(), "); the game plays silent");
        return;
    }
    Mix_AllocateChannels(32);
    silence_.assign(4096, 0);
    // The chunk points into silence_ without copying it, so the vector must keep its storage until
    // the chunk is freed.
    silent_chunk_ = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(silence_.data()),
                                      static_cast<Uint32>(silence_.size() * 2));
    open_ = true;
    maker_ = std::thread([this] { make_clips(); });
}

MixerAudio::~MixerAudio() {
    if (!open_) return;
    {
        // Set under the mutex so that the maker cannot miss it between its check and its wait; a
        // clip being made is finished first, and join waits for that.
        std::lock_guard lock(making_mutex_);
        stop_making_ = true;
    }
    making_changed_.notify_all();
    maker_.join();
    // Halted before anything is freed: the audio thread may still be reading the chunks, the
    // samples and the voices.
    Mix_HaltChannel(-1);
    for (auto& [name, clip] : clips_)
        if (clip.chunk) Mix_FreeChunk(clip.chunk);
    if (silent_chunk_) Mix_FreeChunk(silent_chunk_);
    Mix_CloseAudio();
}

void MixerAudio::make_clips() {
#ifdef __linux__
    // Making a clip gives way to the frames: the first frames of a scene already keep every
    // core busy, and a sound may well start a little later.
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 10);
#endif
    std::unique_lock lock(making_mutex_);
    for (;;) {
        making_changed_.wait(lock, [&] { return stop_making_ || !to_make_.empty(); });
        if (stop_making_) return;
        auto [name, sound] = to_make_.front();
        to_make_.pop_front();
        // A clip in the making is in neither queue; this flag keeps finish_making from returning
        // before it is done.
        making_ = true;
        lock.unlock();
        std::vector<std::int16_t> samples = synthesize_clip(sound);
        lock.lock();
        made_.emplace_back(std::move(name), std::move(samples));
        making_ = false;
        making_changed_.notify_all();
    }
}

MixerAudio::Clip& MixerAudio::clip(const std::string& name) {
    auto it = clips_.find(name);
    if (it == clips_.end()) {
        // The entry, still not made, marks the name as asked for, so it is queued only once. A map
        // keeps its elements in place, so the returned reference and a Voice's pointer to the
        // samples hold as clips are added.
        it = clips_.emplace(name, Clip{}).first;
        auto alias = names_.find(name);
        {
            std::lock_guard lock(making_mutex_);
            to_make_.emplace_back(name, alias == names_.end() ? name : alias->second);
        }
        making_changed_.notify_all();
    }
    return it->second;
}

void MixerAudio::take_made_clips() {
    std::vector<std::pair<std::string, std::vector<std::int16_t>>> made;
    {
        std::lock_guard lock(making_mutex_);
        made.swap(made_);
    }
    if (made.empty()) return;
    for (auto& [name, samples] : made) {
        Clip& c = clips_[name];
        c.samples = std::move(samples);
        c.made = true;
        if (c.samples.empty())
            logging::warn("no sound is made for clip '", name, "'; it stays silent");
        else
            c.chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(c.samples.data()),
                                        static_cast<Uint32>(c.samples.size() * 2));
    }
    // In the order they were asked for; what is still not made waits on.
    std::vector<Waiting> waiting;
    // Taken out first, because the loop puts what still waits back into waiting_.
    waiting.swap(waiting_);
    for (Waiting& w : waiting) {
        engine::AudioSource* source = w.source.get();
        if (!source) continue;
        if (clips_[w.clip].made)
            play_now(*source, w.clip, w.loop, w.main);
        else
            waiting_.push_back(std::move(w));
    }
}

void MixerAudio::finish_making() {
    if (!open_) return;
    {
        std::unique_lock lock(making_mutex_);
        making_changed_.wait(lock, [&] { return to_make_.empty() && !making_; });
    }
    take_made_clips();
}

int MixerAudio::start(engine::AudioSource& source, const std::string& name, bool loop, bool main) {
    if (!open_) return -1;
    if (!clip(name).made) {
        waiting_.push_back({engine::WeakRef<engine::AudioSource>(&source), name, loop, main});
        return -1;
    }
    return play_now(source, name, loop, main);
}

int MixerAudio::play_now(engine::AudioSource& source, const std::string& name, bool loop,
                         bool main) {
    Clip& made = clips_[name];
    Mix_Chunk* c = made.chunk;
    if (!c) return -1;
    std::unique_ptr<Voice> voice;
    if (loop) {
        voice = std::make_unique<Voice>();
        voice->clip = &made.samples;
        voice->pitch = source.pitch;
    }
    int channel = Mix_PlayChannel(-1, voice ? silent_chunk_ : c, loop ? -1 : 0);
    if (channel < 0) return -1;  // every channel busy: this sound is dropped
    // A channel comes back once its sound is over; whatever it played before is gone.
    std::erase_if(playing_, [&](const Playing& p) { return p.channel == channel; });
    // The channel keeps a bare pointer to the voice; playing_ takes ownership below, and moving
    // the unique_ptr leaves the Voice where it is.
    if (voice) Mix_RegisterEffect(channel, voice_effect, nullptr, voice.get());
    // SDL_mixer counts volume from 0 to 128: 0.5 becomes 64.
    Mix_Volume(channel, static_cast<int>(source.effective_volume() * MIX_MAX_VOLUME));
    playing_.push_back(
        {channel, engine::WeakRef<engine::AudioSource>(&source), main, std::move(voice)});
    return channel;
}

void MixerAudio::play(engine::AudioSource& source) {
    stop(source);
    start(source, source.clip, source.loop, true);
}

void MixerAudio::stop(engine::AudioSource& source) {
    // A start still waiting for its clip must go too, or the sound would begin after the stop.
    std::erase_if(waiting_, [&](const Waiting& w) { return w.main && w.source.get() == &source; });
    for (auto& p : playing_)
        if (p.main && p.source.get() == &source) {
            Mix_HaltChannel(p.channel);
            p.channel = -1;
        }
    // The -1 marks must not outlive this call, since SDL_mixer takes channel -1 to mean every
    // channel.
    std::erase_if(playing_, [](const Playing& p) { return p.channel < 0; });
}

void MixerAudio::play_one_shot(engine::AudioSource& source, const std::string& clip) {
    start(source, clip, false, false);
}

void MixerAudio::update(engine::AudioSource& source) {
    for (auto& p : playing_)
        if (p.source.get() == &source) {
            Mix_Volume(p.channel, static_cast<int>(source.effective_volume() * MIX_MAX_VOLUME));
            if (p.voice) p.voice->pitch = source.pitch;
        }
}

// Unlike stop, this also ends one-shots, waiting or playing, and drops waiting entries whose
// source no longer exists.
void MixerAudio::forget(engine::AudioSource& source) {
    std::erase_if(waiting_, [&](const Waiting& w) {
        engine::AudioSource* s = w.source.get();
        return !s || s == &source;
    });
    for (auto& p : playing_)
        if (p.source.get() == &source) {
            Mix_HaltChannel(p.channel);
            p.channel = -1;
        }
    std::erase_if(playing_, [](const Playing& p) { return p.channel < 0; });
}

void MixerAudio::follow_volumes() {
    if (open_) take_made_clips();
    for (auto& p : playing_) {
        engine::AudioSource* s = p.source.get();
        if (!s || !Mix_Playing(p.channel)) {
            // Erasing the entry frees its Voice, so a channel whose source is gone is halted
            // before that.
            if (s == nullptr) Mix_HaltChannel(p.channel);
            p.channel = -1;
            continue;
        }
        Mix_Volume(p.channel, static_cast<int>(s->effective_volume() * MIX_MAX_VOLUME));
        if (p.voice) p.voice->pitch = s->pitch;
    }
    std::erase_if(playing_, [](const Playing& p) { return p.channel < 0; });
}

}  // namespace render
