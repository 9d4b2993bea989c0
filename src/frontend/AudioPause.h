#pragma once
// Ties the audio source on its object to the saved "Music" or "Sound" level, every frame.

#include <cstdint>

#include "platform/audio/Audio.h"
#include "platform/engine/Engine.h"

class AudioPause : public engine::Component {
  public:
    bool is_music = false;
    bool is_sound = false;
    engine::CompRef<engine::AudioSource> audio_source;

    void on_start() override;
    void on_frame() override;

    static void reflect(engine::ClassBuilder<AudioPause>& c);

  private:
    void follow();

    // The two levels as last read from the save, and the save's version then: read again only
    // after a write, while the source is still set every frame (so a level set on it directly
    // goes back to the saved one at once).
    std::uint64_t read_version_ = 0;
    float music_ = 0, sound_ = 0;
};
