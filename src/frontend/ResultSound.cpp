/*
 * Plays the win or fail sound when its object activates, unless already sounded.
 */
#include "ResultSound.h"

#include "interactiveSound.h"
#include "platform/log/Log.h"

void ResultSound::on_activate() {
    if (sounded) return;
    interactiveSound* sound = interactiveSound::instance.get();
    if (!sound) {
        logging::warn("ResultSound: no interface sound player in the scene");
        return;
    }
    // Set only once a player is found, so an activation without one leaves the result unheard and
    // the next can still sound it.
    sounded = true;
    if (won)
        sound->play_win();
    else
        sound->play_fail();
}

void ResultSound::rearm() {
    sounded = false;
}

void ResultSound::reflect(engine::ClassBuilder<ResultSound>& c) {
    c.field("won", &ResultSound::won)
        .field("sounded", &ResultSound::sounded)
        .op("rearm", &ResultSound::rearm);
}
