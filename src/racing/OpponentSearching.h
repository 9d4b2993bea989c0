#pragma once
// The opponent panel: a searching animation and sound for 4.5 s, then an opponent drawn from the
// scene's lists (name and avatar) beside the player's own, 0.7 s later the versus picture, and
// 2 s after that the race set-up places the race. No network is involved.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/Audio.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Ui.h"

class OpponentSearching : public engine::Component {
  public:
    engine::CompRef<engine::AudioSource> searchingAudio;
    engine::CompRef<engine::AudioSource> selectedAudio;
    engine::CompRef<engine::Image> Versus;
    engine::ObjRef contant;
    std::vector<engine::CompRef<engine::Image>> PlayerAvatar;
    std::vector<engine::CompRef<engine::Image>> AIAvatar;
    std::vector<std::string> AINames;
    engine::CompRef<engine::Text> PlayerName;
    engine::CompRef<engine::Text> AINameDisplay;
    std::int32_t index = 0;

    void on_start() override;

    static void reflect(engine::ClassBuilder<OpponentSearching>& c);

  private:
    engine::Routine search();
    void show_opponent();
};
