/*
 * Decides at start-up whether to ask for consent or go straight to the loading panel. A saved
 * "Privacy" of 1 means an answer was given, and loading starts at once. Otherwise the question is
 * shown, and gdpr_btn_yes_no saves the answer before it starts loading.
 */
#include "preloading.h"

#include "MenuHelpers.h"
#include "core/Consent.h"
#include "core/SavedKeys.h"

void preloading::on_activate() {
    consent::apply();
    if (saved::get_int(key::Privacy) == 1) {
        start_loading();
        menu::set_shown(gdpr_panel, false);
        return;
    }
    set_gpr_playerPref();
    check_panel();
}

void preloading::set_gpr_playerPref() {
    if (!saved::has(key::GDPR_CONSENT)) saved::set_int(key::GDPR_CONSENT, 1);
}

void preloading::check_panel() {
    bool ask = saved::get_int(key::GDPR_CONSENT) == 1;
    menu::set_shown(gdpr_panel, ask);
    menu::set_shown(loading_panel, !ask);
}

// Only 0 and 1 count as answers. Another number starts loading but leaves "Privacy" unset, so the
// question comes up again next time.
void preloading::gdpr_btn_yes_no(int n) {
    if (n == 1 || n == 0) {
        saved::set_int(key::GDPR_CONSENT, n);
        saved::set_int(key::Privacy, 1);
        // "GDPR_CONSENT" ends at 1 below whatever the answer, so the answer itself is kept apart.
        consent::record(n);
    }
    start_loading();
    // The consent default stays 1 whatever the answer; "Privacy" is what remembers it.
    saved::set_int(key::GDPR_CONSENT, 1);
}

void preloading::start_loading() {
    engine::Animator* anim = menu::animator_of(gdpr_panel);
    // A visible panel with an animator gets 1.4 seconds to close before loading() swaps the
    // panels; otherwise the swap happens immediately.
    if (menu::is_shown(gdpr_panel) && anim) {
        anim->set_bool("back", true);
        schedule("loading", 1.4f);
        return;
    }
    menu::set_shown(gdpr_panel, false);
    menu::set_shown(loading_panel, true);
}

void preloading::loading() {
    menu::set_shown(gdpr_panel, false);
    menu::set_shown(loading_panel, true);
}

void preloading::reflect(engine::ClassBuilder<preloading>& c) {
    c.field("loading_panel", &preloading::loading_panel)
        .field("gdpr_panel", &preloading::gdpr_panel)
        .op("set_gpr_playerPref", &preloading::set_gpr_playerPref)
        .op("check_panel", &preloading::check_panel)
        .op("gdpr_btn_yes_no", &preloading::gdpr_btn_yes_no)
        .op("start_loading", &preloading::start_loading)
        .op("loading", &preloading::loading);
}
