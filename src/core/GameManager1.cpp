/*
 * Defines the process-wide values, one copy for all scenes, and registers each by name as a
 * global. They start at zero or false in every run.
 */
#include "GameManager1.h"

float GameManager1::sound_value = 0;
float GameManager1::music_value = 0;
bool GameManager1::is_sound_playing = false;
bool GameManager1::is_light_red = false;
// Starts at 0, which is no level: the modes number theirs from 1.
std::int32_t GameManager1::level_no = 0;
std::int32_t GameManager1::player_no = 0;
std::int32_t GameManager1::passangerno = 0;
bool GameManager1::is_start_game = false;

void GameManager1::reflect(engine::ClassBuilder<GameManager1>& c) {
    c.global("sound_value", &GameManager1::sound_value)
        .global("music_value", &GameManager1::music_value)
        .global("is_sound_playing", &GameManager1::is_sound_playing)
        .global("is_light_red", &GameManager1::is_light_red)
        .global("level_no", &GameManager1::level_no)
        .global("player_no", &GameManager1::player_no)
        .global("passangerno", &GameManager1::passangerno)
        .global("is_start_game", &GameManager1::is_start_game);
}
