#pragma once
// Ties the audio source on its object to the saved "Music" or "Sound" level, every frame.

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
};
