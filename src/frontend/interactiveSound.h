#pragma once
// One-shot interface and world sounds of the levels: click, crash, cries, the horn and the
// sounds of a won or lost level.

#include <string>
#include <vector>

#include "platform/audio/Audio.h"
#include "platform/engine/Engine.h"

class interactiveSound : public engine::Component {
  public:
    static engine::CompRef<interactiveSound> instance;
    std::string Click_sound;
    std::string crash_sound;
    std::string female_sound;
    std::string male_sound;
    std::vector<std::string> buses_sound;
    std::string win_sound;
    std::string fail_sound;
    engine::CompRef<engine::AudioSource> adsource;

    void on_activate() override;
    void on_start() override;
    void on_frame() override;

    void Click();
    void crash_play();
    void play_female();
    void play_male();
    void play_buses();
    void play_horn();
    void play_win();
    void play_fail();

    static void reflect(engine::ClassBuilder<interactiveSound>& c);

  private:
    void play(const std::string& clip);
};
