#include "Synth.h"

#include <cmath>
#include <functional>
#include <random>

namespace render {

namespace {

constexpr double kTau = 6.283185307179586;

// Renders `seconds` of a mono signal f(t) in -1..1 to interleaved stereo.
std::vector<std::int16_t> render(double seconds, const std::function<double(double)>& f) {
    auto n = static_cast<size_t>(seconds * kSampleRate);
    std::vector<std::int16_t> out(n * 2);
    for (size_t i = 0; i < n; ++i) {
        double v = f(static_cast<double>(i) / kSampleRate);
        v = v > 1 ? 1 : (v < -1 ? -1 : v);
        auto s = static_cast<std::int16_t>(v * 32000);
        out[2 * i] = out[2 * i + 1] = s;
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
    // Two bars of four chords, an arpeggio over a bass line; each bus has its own key and tempo.
    static const int progression[4][3] = {{0, 4, 7}, {-3, 0, 4}, {5, 9, 12}, {7, 11, 14}};
    double root = 220 * std::pow(2.0, (index * 2) / 12.0);
    double beat = 60.0 / (110 + 12 * index) / 2;  // eighth notes
    const int steps = 32;
    return render(beat * steps, [=](double t) {
        int step = static_cast<int>(t / beat);
        double in_step = t - step * beat;
        const int* chord = progression[(step / 8) % 4];
        double note = root * std::pow(2.0, chord[step % 3] / 12.0);
        double bass = root / 2 * std::pow(2.0, chord[0] / 12.0);
        double pluck = std::sin(kTau * note * t) * std::exp(-in_step * 9);
        double low = 0.6 * std::sin(kTau * bass * t) * envelope(in_step, beat, 0.005, 0.02);
        return 0.3 * (pluck + low);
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
    if (name == "engine")
        // Whole cycles of every partial in one second, so the loop has no seam.
        return render(1.0, [](double t) {
            double rumble = std::sin(kTau * 55 * t) + 0.5 * std::sin(kTau * 110 * t) +
                            0.3 * std::sin(kTau * 165 * t) + 0.15 * std::sin(kTau * 275 * t);
            return 0.3 * rumble * (0.85 + 0.15 * std::sin(kTau * 8 * t));
        });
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
    if (name == "music") return music(0);
    if (name.rfind("music_", 0) == 0 && name.size() == 7 && name[6] >= '0' && name[6] <= '3')
        return music(name[6] - '0');
    return {};
}

}  // namespace render
