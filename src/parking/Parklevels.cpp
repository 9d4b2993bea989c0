#include "Parklevels.h"

#include "career/GameStarter.h"
#include "career/LevelInterface.h"
#include "core/Modes.h"

void Parklevels::on_activate() {
    set_shown(particles, false);
}

void Parklevels::on_trigger_enter(engine::Object& other) {
    if (other.tag() != "Player") return;
    set_shown(arrow, false);
    freeze(&other, true);
    set_shown(cam, true);
    set_shown(particles, true);
    if (GameStarter* starter = GameStarter::instance.get())
        set_shown(starter->ControlsCanvas, false);
    start_routine(win_wait());
}

// Real time: the wait runs on while the game is paused. The countdown keeps running meanwhile
// and fails the level first if it reaches zero.
engine::Routine Parklevels::win_wait() {
    co_await engine::wait_real_seconds(kWinWait);
    if (LevelInterface* gui = mode_interface(modes::kParking)) gui->Win_game();
    if (GameStarter* starter = GameStarter::instance.get()) {
        set_shown(starter->showLevelno, false);
        set_shown(starter->ControlsCanvas, true);
    }
}

void Parklevels::reflect(engine::ClassBuilder<Parklevels>& c) {
    c.field("cam", &Parklevels::cam)
        .field("particles", &Parklevels::particles)
        .field("arrow", &Parklevels::arrow);
}
