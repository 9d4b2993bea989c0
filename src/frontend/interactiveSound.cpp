#include "interactiveSound.h"

#include "core/GameManager1.h"
#include "garage/CarSelection.h"
#include "platform/input/DriveInput.h"

engine::CompRef<interactiveSound> interactiveSound::instance;

void interactiveSound::on_activate() {
    instance = this;
}

void interactiveSound::on_frame() {
    // The horn key or button sounds the player's bus's horn, in a level only.
    if (engine::DriveInput::device().horn && engine::engine().find_with_tag("Player")) play_horn();
}

void interactiveSound::on_start() {
    adsource = object().get_component<engine::AudioSource>();
}

void interactiveSound::play(const std::string& clip) {
    // Other objects' first frames may ask for a sound before this one's first frame has run.
    if (!adsource) adsource = object().get_component<engine::AudioSource>();
    if (engine::AudioSource* source = adsource.get()) source->play_one_shot(clip);
}

void interactiveSound::Click() {
    play(Click_sound);
}
void interactiveSound::crash_play() {
    play(crash_sound);
}
void interactiveSound::play_female() {
    play(female_sound);
}
void interactiveSound::play_male() {
    play(male_sound);
}
void interactiveSound::play_win() {
    play(win_sound);
}
void interactiveSound::play_fail() {
    play(fail_sound);
}

void interactiveSound::play_buses() {
    std::int32_t i = GameManager1::player_no;
    if (i < 0 || static_cast<size_t>(i) >= buses_sound.size() || buses_sound[i].empty()) return;
    play(buses_sound[i]);
}

void interactiveSound::play_horn() {
    // The horn of the bus being driven: the level places the garage's bus `currentCar`, and the
    // horns are listed in the order of the garage's buses. Without a horn of its own the bus
    // sounds the one `play_buses` picks.
    std::int32_t i = CarSelection::currentCar;
    if (i >= 0 && static_cast<size_t>(i) < buses_sound.size() && !buses_sound[i].empty())
        play(buses_sound[i]);
    else
        play_buses();
}

void interactiveSound::reflect(engine::ClassBuilder<interactiveSound>& c) {
    c.global("instance", &interactiveSound::instance)
        .field("Click_sound", &interactiveSound::Click_sound)
        .field("crash_sound", &interactiveSound::crash_sound)
        .field("female_sound", &interactiveSound::female_sound)
        .field("male_sound", &interactiveSound::male_sound)
        .field("buses_sound", &interactiveSound::buses_sound)
        .field("win_sound", &interactiveSound::win_sound)
        .field("fail_sound", &interactiveSound::fail_sound)
        .field("adsource", &interactiveSound::adsource)
        .op("Click", &interactiveSound::Click)
        .op("crash_play", &interactiveSound::crash_play)
        .op("play_female", &interactiveSound::play_female)
        .op("play_male", &interactiveSound::play_male)
        .op("play_buses", &interactiveSound::play_buses)
        .op("play_horn", &interactiveSound::play_horn)
        .op("play_win", &interactiveSound::play_win)
        .op("play_fail", &interactiveSound::play_fail);
}
