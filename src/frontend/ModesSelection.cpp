/*
 * Decides which mode buttons can be pressed and which lock marks, highlights and pop-ups show. The
 * start clears the highlights, then opens modes from saved progress and saved unlock flags; the
 * modeunlock methods write such a flag and open the button at once. modeBtnImages redraws the
 * highlight from the saved mode when called. The press handlers start a timed routine that hides
 * the pop-ups, and deactivation hides them as well.
 */
#include "ModesSelection.h"

#include "MenuHelpers.h"
#include "core/Modes.h"
#include "core/SavedKeys.h"
#include "platform/log/Log.h"
#include "platform/ui/Ui.h"

engine::CompRef<ModesSelection> ModesSelection::instance;

void ModesSelection::on_activate() {
    instance = this;
}

void ModesSelection::on_deactivate() {
    // The routine that hides a pop-up ends with the panel; without this a pop-up shown just
    // before the player left would greet every later visit.
    hide_all_alerts();
}

void ModesSelection::on_start() {
    for (auto& image : selectedImages) menu::set_shown(image, false);
    if (saved::get_int(key::race_level) > 15) make_pressable(3);  // its lock mark stays
    // Button and lock mark indices differ: buttons 0, 2 and 3 pair with marks 0, 1 and 2. The
    // comparisons are strict, so a Parking_level of 5 is the first that opens button 0.
    if (saved::get_int(key::Parking_level) > 4) unlock(0, 0);
    if (saved::get_int(key::unlock_level) > 4) unlock(2, 1);
    if (saved::get_int(key::unlock_level) > 9) unlock(3, 2);
    // A flag of 1 opens its mode whatever the progress; nothing here locks a mode again.
    if (saved::get_int(key::unlock_mode) == 1) unlock(0, 0);
    if (saved::get_int(key::unlock_mode1) == 1) unlock(2, 1);
    if (saved::get_int(key::unlock_mode2) == 1) unlock(3, 2);
    logging::debug("ModesSelection: unlock_level ", saved::get_int(key::unlock_level),
                   ", Parking_level ", saved::get_int(key::Parking_level), ", race_level ",
                   saved::get_int(key::race_level));
}

void ModesSelection::make_pressable(int button) {
    // The Button component is looked up on the unselected image's object, so it has to sit there.
    engine::Object* o = menu::entry(unselectedImages, button);
    engine::Button* b = o ? o->get_component<engine::Button>() : nullptr;
    if (b)
        b->set_pressable(true);
    else
        logging::warn("ModesSelection: mode button ", button, " has no Button to unlock");
}

void ModesSelection::unlock(int button, int lock_mark) {
    make_pressable(button);
    menu::set_shown(menu::entry(LockImage, lock_mark), false);
}

void ModesSelection::modeunlock1() {
    // The saved flag lets a later on_start open the mode again; the unlock call changes the panel
    // now.
    saved::set_int(key::unlock_mode, 1);
    unlock(0, 0);
}

void ModesSelection::modeunlock2() {
    saved::set_int(key::unlock_mode1, 1);
    unlock(2, 1);
}

void ModesSelection::modeunlock3() {
    saved::set_int(key::unlock_mode2, 1);
    unlock(3, 2);
}

void ModesSelection::set_selected(int button, bool selected) {
    menu::set_shown(menu::entry(selectedImages, button), selected);
    menu::set_shown(menu::entry(unselectedImages, button), !selected);
}

void ModesSelection::modeBtnImages() {
    const modes::Mode* mode = modes::saved();
    // No saved mode leaves the highlights as they were.
    if (!mode) return;
    // Buttons 1 to 4 are switched both ways; a mode button beyond them only gets its highlight.
    for (int button = 1; button <= 4; ++button) set_selected(button, button == mode->mode_button);
    // For a mode button of 5, the loop has set 1 to 4 unselected and this lights entry 5.
    if (mode->mode_button > 4)
        menu::set_shown(menu::entry(selectedImages, mode->mode_button), true);
}

void ModesSelection::back_appmode_button() {
    menu::set_shown(modelevelsbutton, true);
}

engine::Routine ModesSelection::hide_alerts() {
    // Real time: the pop-ups also go while the game is paused.
    co_await engine::wait_real_seconds(2);
    hide_all_alerts();
}

void ModesSelection::hide_all_alerts() {
    // Entries missing from a shorter list are skipped.
    for (int i = 0; i < 4; ++i) menu::set_shown(menu::entry(alertBox, i), false);
}

// The four press handlers show no pop-up themselves; each starts the wait that ends by hiding them
// all.
void ModesSelection::TrialMode_pressed() {
    start_routine(hide_alerts());
}
void ModesSelection::freeMode_pressed() {
    start_routine(hide_alerts());
}
void ModesSelection::snowMode_pressed() {
    start_routine(hide_alerts());
}
void ModesSelection::MaltiplayerMode_pressed() {
    start_routine(hide_alerts());
}

void ModesSelection::reflect(engine::ClassBuilder<ModesSelection>& c) {
    c.global("instance", &ModesSelection::instance)
        .field("modelevelsbutton", &ModesSelection::modelevelsbutton)
        .field("LockImage", &ModesSelection::LockImage)
        .field("unselectedImages", &ModesSelection::unselectedImages)
        .field("selectedImages", &ModesSelection::selectedImages)
        .field("alertBox", &ModesSelection::alertBox)
        .op("modeunlock1", &ModesSelection::modeunlock1)
        .op("modeunlock2", &ModesSelection::modeunlock2)
        .op("modeunlock3", &ModesSelection::modeunlock3)
        .op("modeBtnImages", &ModesSelection::modeBtnImages)
        .op("back_appmode_button", &ModesSelection::back_appmode_button)
        .op("TrialMode_pressed", &ModesSelection::TrialMode_pressed)
        .op("freeMode_pressed", &ModesSelection::freeMode_pressed)
        .op("snowMode_pressed", &ModesSelection::snowMode_pressed)
        .op("MaltiplayerMode_pressed", &ModesSelection::MaltiplayerMode_pressed);
}
