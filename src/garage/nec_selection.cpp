/*
 * Closes a panel and shows the one it was opened from, which set_panel must have recorded first.
 * With an Animator the switch is delayed; without one it happens at once.
 */
#include "nec_selection.h"

#include "GarageHelpers.h"
#include "platform/anim/Animator.h"

void nec_selection::set_panel(engine::Object* panel) {
    pre_panel = panel;
}

void nec_selection::nec_back_pressed() {
    garage::set_shown(pre_panel, true);
    object().set_active(false);
}

void nec_selection::back_style_pressed() {
    if (auto* animator = object().get_component<engine::Animator>()) {
        animator->set_bool("back", true);
        // The panel stays active for 1.4 seconds so the animation can be seen. The string must
        // match the name given to the operation in `reflect`.
        schedule("nec_back_pressed", 1.4f);
    } else {
        nec_back_pressed();
    }
}

void nec_selection::reflect(engine::ClassBuilder<nec_selection>& c) {
    c.field("pre_panel", &nec_selection::pre_panel)
        .op("set_panel", &nec_selection::set_panel)
        .op("nec_back_pressed", &nec_selection::nec_back_pressed)
        .op("back_style_pressed", &nec_selection::back_style_pressed);
}
