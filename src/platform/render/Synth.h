#pragma once
// The game's sounds, made by code at start-up: 16-bit mono samples at 44.1 kHz
// (every sound is the same on both sides, and half the memory of stereo). Names:
// "click", "crash", "cry_female", "cry_male", "horn_0".."horn_3" ("horn" is horn_0), "engine"
// (a diesel's seamless loop), "siren" (loop), "searching" (loop), "found", "music_0".."music_6"
// (a loop for the menu and one per vehicle number; "music" is music_0), "reverse_beep" (loop:
// the beep of a bus backing up), "brake" (the squeal of the brakes biting), "brake_release" (the
// air let out at rest), "door_open", "door_close", "board" (steps and the ticket reader),
// "indicator" (one tick of the relay), "chatter" (loop: passengers talking at a stop), "win"
// (the jingle of a won level), "fail" (the falling notes of a lost one).

#include <cstdint>
#include <string>
#include <vector>

namespace render {

constexpr int kSampleRate = 44100;

// The samples; empty when the name is not one of ours.
std::vector<std::int16_t> synthesize_clip(const std::string& name);

}  // namespace render
