#pragma once
// The game's sounds, made by code at start-up: 16-bit stereo samples at 44.1 kHz. Names:
// "click", "crash", "cry_female", "cry_male", "horn_0".."horn_3" ("horn" is horn_0), "engine"
// (a seamless loop), "siren" (loop), "searching" (loop), "found", "music_0".."music_3" (one
// loop per bus; "music" is music_0), "reverse_beep" (loop: the beep of a bus backing up).

#include <cstdint>
#include <string>
#include <vector>

namespace render {

constexpr int kSampleRate = 44100;

// Interleaved left/right samples; empty when the name is not one of ours.
std::vector<std::int16_t> synthesize_clip(const std::string& name);

}  // namespace render
