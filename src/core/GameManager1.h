#pragma once
// Process-wide values that outlive every scene change without being saved.

#include <cstdint>

#include "platform/engine/Engine.h"

class GameManager1 : public engine::Component {
  public:
    // Copies of the saved "Sound" and "Music", refreshed each time the menu becomes active.
    static float sound_value;
    static float music_value;
    // True while a level is played and not paused; scripted sirens sound only then.
    static bool is_sound_playing;
    static bool is_light_red;
    // The career, snow or parking level that the menu started.
    static std::int32_t level_no;
    // Index of the horn clip; nothing changes it.
    static std::int32_t player_no;
    static std::int32_t passangerno;
    static bool is_start_game;

    static void reflect(engine::ClassBuilder<GameManager1>& c);
};
