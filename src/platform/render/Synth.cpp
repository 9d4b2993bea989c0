#include "Synth.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>

namespace render {

namespace {

constexpr double kTau = 6.283185307179586;

// Renders `seconds` of a signal f(t) in -1..1.
std::vector<std::int16_t> render(double seconds, const std::function<double(double)>& f) {
    auto n = static_cast<size_t>(seconds * kSampleRate);
    std::vector<std::int16_t> out(n);
    for (size_t i = 0; i < n; ++i) {
        double v = f(static_cast<double>(i) / kSampleRate);
        v = v > 1 ? 1 : (v < -1 ? -1 : v);
        auto s = static_cast<std::int16_t>(v * 32000);
        out[i] = s;
    }
    return out;
}

double square(double phase) {
    return std::sin(phase) >= 0 ? 1 : -1;
}

// Soft attack and release so one-shots do not click at their ends.
double envelope(double t, double length, double attack, double release) {
    if (t < attack) return t / attack;
    if (t > length - release) return std::fmax(0, (length - t) / release);
    return 1;
}

std::vector<std::int16_t> cry(double from, double to) {
    const double len = 0.55;
    double phase = 0;
    return render(len, [=](double t) mutable {
        double f = from + (to - from) * (t / len) + 12 * std::sin(kTau * 7 * t);
        phase += kTau * f / kSampleRate;
        double voice = std::sin(phase) + 0.4 * std::sin(2 * phase) + 0.2 * std::sin(3 * phase);
        return 0.45 * voice * envelope(t, len, 0.03, 0.15);
    });
}

std::vector<std::int16_t> horn(int index) {
    const double len = 0.7;
    double base = 300 + 60 * index;
    return render(len, [=](double t) {
        double a = square(kTau * base * t), b = square(kTau * base * 1.26 * t);
        return 0.22 * (a + b) * envelope(t, len, 0.02, 0.1);
    });
}

std::vector<std::int16_t> music(int index) {
    // Four bars of chords: an arpeggio over a bass line, a kick and a hi-hat, and a little tune
    // on top. Each bus has its own key, tempo, progression and tune.
    static const int progressions[4][4][3] = {
        {{0, 4, 7}, {-3, 0, 4}, {5, 9, 12}, {7, 11, 14}},  // I vi IV V
        {{0, 4, 7}, {7, 11, 14}, {-3, 0, 4}, {5, 9, 12}},  // I V vi IV
        {{-3, 0, 4}, {5, 9, 12}, {0, 4, 7}, {7, 11, 14}},  // vi IV I V
        {{0, 4, 7}, {5, 9, 12}, {2, 5, 9}, {7, 11, 14}}};  // I IV ii V
    const auto& progression = progressions[index % 4];
    double root = 196 * std::pow(2.0, ((index * 5) % 12) / 12.0);
    double beat = 60.0 / (100 + 9 * index) / 2;  // eighth notes
    const int steps = 32;
    // The tune: a chord tone (or a rest) per eighth, fixed by the bus's number.
    std::mt19937 rng(static_cast<unsigned>(97 + index));
    std::uniform_int_distribution<int> pick(-1, 2);
    int tune[steps];
    for (int& n : tune) n = pick(rng);
    std::uniform_real_distribution<double> hiss(-1, 1);
    std::vector<double> noise(4096);
    for (double& n : noise) n = hiss(rng);
    return render(beat * steps, [=](double t) {
        int step = static_cast<int>(t / beat);
        double in_step = t - step * beat;
        const int* chord = progression[(step / 8) % 4];
        double note = root * std::pow(2.0, chord[step % 3] / 12.0);
        double bass = root / 2 * std::pow(2.0, chord[0] / 12.0);
        double pluck = std::sin(kTau * note * t) * std::exp(-in_step * 9);
        double low = 0.5 * std::sin(kTau * bass * t) * envelope(in_step, beat, 0.005, 0.02);
        double lead = 0;
        if (int k = tune[step % steps]; k >= 0) {
            double f = 2 * root * std::pow(2.0, chord[k] / 12.0);
            double tri = 2 / 3.14159265 * std::asin(std::sin(kTau * f * t));
            lead = 0.35 * tri * envelope(in_step, beat, 0.01, 0.05);
        }
        double kick = step % 2 == 0 && (step / 2) % 2 == 0
                          ? std::sin(kTau * (50 + 90 * std::exp(-in_step * 30)) * in_step) *
                                std::exp(-in_step * 14)
                          : 0.0;
        auto i = static_cast<size_t>(t * kSampleRate) % noise.size();
        double hat = step % 2 == 1 ? 0.12 * noise[i] * std::exp(-in_step * 60) : 0.0;
        return 0.26 * (pluck + low + lead + 0.8 * kick + hat);
    });
}

// White noise that always comes out the same, for the hisses.
std::function<double()> noise_source(unsigned seed) {
    auto rng = std::make_shared<std::mt19937>(seed);
    return [rng] { return std::uniform_real_distribution<double>(-1, 1)(*rng); };
}

// The hiss of air: noise with its lows taken out.
std::function<double()> air(unsigned seed) {
    auto white = noise_source(seed);
    auto low = std::make_shared<double>(0);
    return [white, low] {
        double n = white();
        *low += (n - *low) * 0.08;
        return n - *low;
    };
}

// A thump: a low note that drops and dies away, from `at` seconds on.
double thud(double t, double at, double freq, double decay) {
    if (t < at) return 0;
    double u = t - at;
    return std::sin(kTau * freq * u * (1 - 0.3 * u)) * std::exp(-u * decay);
}

std::vector<std::int16_t> door(bool opening) {
    const double len = opening ? 1.2 : 1.0;
    auto hiss = air(opening ? 31 : 37);
    double slide_from = opening ? 0.15 : 0.1, slide_to = opening ? 0.95 : 0.75;
    return render(len, [=](double t) {
        double h = t < 0.45 ? hiss() * std::exp(-t * 6) * envelope(t, 0.45, 0.01, 0.2) : 0.0;
        double slide = 0;
        if (t > slide_from && t < slide_to) {
            double u = (t - slide_from) / (slide_to - slide_from);
            slide = 0.35 * std::sin(kTau * (95 - 30 * u) * t) * std::sin(3.14159265 * u);
        }
        double stop = thud(t, slide_to, opening ? 70 : 60, 18) * (opening ? 0.6 : 0.9);
        return 0.5 * h + slide + stop;
    });
}

// Many people talking at once, far enough off that no word is heard: voices with their own
// pitch, each syllable a vowel of its own (two resonances), quiet at both ends of the loop.
std::vector<std::int16_t> chatter() {
    const double len = 3.0;
    struct Voice {
        double pitch, phase = 0, b1[2] = {0, 0}, b2[2] = {0, 0};
    };
    std::mt19937 rng(53);
    std::uniform_real_distribution<double> unit(0, 1);
    Voice voices[5];
    for (auto& v : voices) v.pitch = 100 + 140 * unit(rng);
    static const double vowels[5][2] = {
        {730, 1090}, {530, 1840}, {270, 2290}, {570, 840}, {440, 1020}};
    const int syllables = 15;  // per voice over the loop
    int vowel_of[5][syllables];
    double loud[5][syllables];
    for (int v = 0; v < 5; ++v)
        for (int k = 0; k < syllables; ++k) {
            vowel_of[v][k] = static_cast<int>(unit(rng) * 5) % 5;
            loud[v][k] = unit(rng) < 0.25 ? 0 : 0.4 + 0.6 * unit(rng);  // a quarter are pauses
        }
    // One resonance as a two-pole filter.
    auto resonate = [](double in, double f, double* state) {
        double r = 0.985, c = 2 * r * std::cos(kTau * f / kSampleRate);
        double out = in + c * state[0] - r * r * state[1];
        state[1] = state[0];
        state[0] = out;
        return out;
    };
    auto n = static_cast<size_t>(len * kSampleRate);
    std::vector<double> talk(n);
    double peak = 1e-9;
    for (size_t i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / kSampleRate;
        double sum = 0;
        for (int v = 0; v < 5; ++v) {
            Voice& voice = voices[v];
            double syl = len / syllables;
            double shifted = std::fmod(t + v * syl * 0.37, len);
            int k = static_cast<int>(shifted / syl) % syllables;
            double in_syl = std::fmod(shifted, syl) / syl;
            double shape = std::sin(3.14159265 * in_syl);
            double f = voice.pitch * (1 + 0.08 * std::sin(kTau * 3 * t + v));
            voice.phase += f / kSampleRate;
            voice.phase -= std::floor(voice.phase);
            double glottal = voice.phase < 0.4 ? std::sin(3.14159265 * voice.phase / 0.4) : 0;
            double x = glottal * loud[v][k] * shape * shape;
            const double* formant = vowels[vowel_of[v][k]];
            sum += 0.004 * resonate(x, formant[0], voice.b1) +
                   0.002 * resonate(x, formant[1], voice.b2);
        }
        talk[i] = sum * envelope(t, len, 0.08, 0.08);
        peak = std::max(peak, std::fabs(talk[i]));
    }
    // The resonances ring far louder than their input: bring the whole to a murmur's level.
    return render(len, [&](double t) {
        return 0.45 * talk[std::min(n - 1, static_cast<size_t>(t * kSampleRate + 0.5))] / peak;
    });
}

// A note that rings out: a bright tone (a few harmonics) with a quick attack and a long decay,
// from `at` seconds on, `length` seconds long.
double bell(double t, double at, double freq, double length) {
    if (t < at || t > at + length) return 0;
    double u = t - at;
    double tone = std::sin(kTau * freq * u) + 0.35 * std::sin(kTau * 2 * freq * u) +
                  0.12 * std::sin(kTau * 3 * freq * u);
    return tone * std::exp(-u * 2.5) * envelope(u, length, 0.008, 0.12);
}

// The jingle of a won level: a rising run of the major chord, then the chord itself held, with a
// little sparkle on top.
std::vector<std::int16_t> win_jingle() {
    static const double run[4] = {523.25, 659.25, 783.99, 1046.5};  // C5 E5 G5 C6
    const double step = 0.11, held_at = 4 * step, len = 1.6;
    auto sparkle = noise_source(23);
    return render(len, [=](double t) {
        double v = 0;
        for (int k = 0; k < 4; ++k) v += bell(t, k * step, run[k], step + 0.25);
        for (double f : {523.25, 659.25, 783.99, 1046.5})
            v += 0.55 * bell(t, held_at, f, len - held_at);
        double glitter =
            t > held_at ? 0.05 * sparkle() * std::sin(kTau * 9 * t) * std::exp(-(t - held_at) * 4)
                        : 0.0;
        return 0.26 * v + glitter;
    });
}

// The sound of a lost level: three falling notes, the last one long and wobbling down.
std::vector<std::int16_t> fail_sound() {
    static const double notes[3] = {392.0, 369.99, 349.23};  // G4 F#4 F4
    const double step = 0.28, last_at = 3 * step, len = 1.9;
    double phase = 0;
    return render(len, [=](double t) mutable {
        double f, env;
        if (t < last_at) {
            int k = static_cast<int>(t / step);
            f = notes[k];
            env = envelope(t - k * step, step, 0.015, 0.06);
        } else {
            double u = t - last_at;
            f = 329.63 * (1 - 0.06 * u) * (1 + 0.025 * std::sin(kTau * 5.5 * u));  // E4, sagging
            env = envelope(u, len - last_at, 0.015, 0.45);
        }
        phase += kTau * f / kSampleRate;
        // A muted brass: a triangle-like tone with its edge taken off.
        double tone = std::sin(phase) + 0.3 * std::sin(2 * phase) + 0.15 * std::sin(3 * phase);
        return 0.38 * tone * env;
    });
}

}  // namespace

std::vector<std::int16_t> synthesize_clip(const std::string& name) {
    if (name == "click")
        return render(0.05,
                      [](double t) { return 0.6 * std::sin(kTau * 1400 * t) * std::exp(-t * 90); });
    if (name == "crash") {
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> noise(-1, 1);
        double low = 0;
        return render(0.8, [&](double t) {
            low += (noise(rng) - low) * 0.25;  // darker than white noise
            return 0.9 * low * std::exp(-t * 5) + 0.3 * std::sin(kTau * 60 * t) * std::exp(-t * 8);
        });
    }
    if (name == "cry_female") return cry(950, 620);
    if (name == "cry_male") return cry(330, 190);
    if (name == "horn") return horn(0);
    if (name.rfind("horn_", 0) == 0 && name.size() == 6 && name[5] >= '0' && name[5] <= '3')
        return horn(name[5] - '0');
    if (name == "engine") {
        // A diesel at idle: 28 firings a second as short bursts on a low hum, with a little
        // rattle of noise on each. Whole cycles in one second, so the loop has no seam.
        auto white = noise_source(5);
        return render(1.0, [=](double t) {
            double hum = std::sin(kTau * 55 * t) + 0.5 * std::sin(kTau * 110 * t) +
                         0.25 * std::sin(kTau * 165 * t) + 0.12 * std::sin(kTau * 330 * t);
            double firing = std::fmod(t * 28, 1.0);
            // Each burst swells in quickly rather than starting at full strength: no clicks.
            double pulse = firing < 0.05 ? firing / 0.05 : std::exp(-(firing - 0.05) * 6);
            double rattle = white() * pulse * 0.25;
            return 0.22 * hum * (0.6 + 0.4 * pulse) + 0.3 * pulse * std::sin(kTau * 84 * t) +
                   rattle;
        });
    }
    if (name == "siren") {
        double phase = 0;
        return render(2.0, [&](double t) {
            double f = t < 1 ? 650 : 900;
            phase += kTau * f / kSampleRate;
            return 0.35 * (std::sin(phase) + 0.3 * square(phase));
        });
    }
    if (name == "searching")
        return render(1.0, [](double t) {
            double in_beep = std::fmod(t, 0.5);
            return in_beep < 0.12
                       ? 0.4 * std::sin(kTau * 880 * t) * envelope(in_beep, 0.12, 0.01, 0.04)
                       : 0.0;
        });
    if (name == "found")
        return render(0.6, [](double t) {
            static const double notes[3] = {523.25, 659.25, 783.99};
            int i = t < 0.15 ? 0 : (t < 0.3 ? 1 : 2);
            return 0.4 * std::sin(kTau * notes[i] * t) * envelope(t, 0.6, 0.01, 0.2);
        });
    if (name == "reverse_beep")
        // A loop of one second: half a second of a 1 kHz tone, half a second of silence.
        return render(1.0, [](double t) {
            return t < 0.5 ? 0.35 * std::sin(kTau * 1000 * t) * envelope(t, 0.5, 0.01, 0.02) : 0.0;
        });
    if (name == "brake") {
        // A squeal that rises and fades over a hiss of the pads.
        auto hiss = air(11);
        return render(1.0, [=](double t) {
            double f = 2350 + 60 * std::sin(kTau * 6 * t) + 150 * t;
            double squeal = std::sin(kTau * f * t) * std::sin(3.14159265 * t) * 0.22;
            return squeal + 0.15 * hiss() * envelope(t, 1.0, 0.02, 0.4);
        });
    }
    if (name == "brake_release") {
        auto hiss = air(13);
        return render(0.7, [=](double t) {
            return 0.6 * hiss() * std::exp(-t * 5) * envelope(t, 0.7, 0.005, 0.2);
        });
    }
    if (name == "door_open") return door(true);
    if (name == "door_close") return door(false);
    if (name == "board")
        // Two steps up into the bus and the beep of the ticket reader.
        return render(0.8, [](double t) {
            double steps = thud(t, 0.02, 90, 30) + thud(t, 0.28, 80, 30);
            double beep = t > 0.5 && t < 0.62 ? 0.3 * std::sin(kTau * 1800 * t) *
                                                    envelope(t - 0.5, 0.12, 0.005, 0.02)
                                              : 0.0;
            return 0.7 * steps + beep;
        });
    if (name == "indicator") {
        // The relay's tick.
        auto white = noise_source(17);
        return render(0.04, [=](double t) {
            return (0.5 * white() + 0.5 * std::sin(kTau * 3100 * t)) * std::exp(-t * 160);
        });
    }
    if (name == "chatter") return chatter();
    if (name == "win") return win_jingle();
    if (name == "fail") return fail_sound();
    if (name == "music") return music(0);
    if (name.rfind("music_", 0) == 0 && name.size() == 7 && name[6] >= '0' && name[6] <= '6')
        return music(name[6] - '0');
    return {};
}

}  // namespace render
