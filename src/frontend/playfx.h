#pragma once
// The menu's button click, played by the main camera object when a handler asks it to.

#include <string>

#include "platform/audio/Audio.h"
#include "platform/engine/Engine.h"

class playfx : public engine::Component {
  public:
    std::string click_sound;
    engine::CompRef<engine::AudioSource> audio_source;
    static engine::CompRef<playfx> instance;

    void on_activate() override;
    void on_start() override;
    void Click();

    static void reflect(engine::ClassBuilder<playfx>& c);
};
