/*
 * Turns pointer, back key and script presses into Button clicks, judged against a layout made at
 * that moment. The pointer path keeps the pressed button between down and up and clicks it if both
 * ends reach it; the back key searches the layout from the top down; a script's tap first asks why
 * it would fail, then goes through the same pointer path. All three leave the hit test to
 * button_at, so covers and masks count alike.
 */
#include "UiInput.h"

#include "platform/ui/Ui.h"

namespace ui {

using engine::Object;

namespace {

engine::Button* usable_button(Object* o) {
    auto* b = o ? o->get_component<engine::Button>() : nullptr;
    return b && b->enabled() && b->pressable() && o->active_in_hierarchy() ? b : nullptr;
}

}  // namespace

void Pointer::down(const engine::Scene& scene, int width, int height, float x, float y) {
    if (pressed_) return;  // a second finger does not take over the first one's press
    pressed_ = button_at(layout_ui(scene, width, height), x, y);
}

bool Pointer::up(const engine::Scene& scene, int width, int height, float x, float y) {
    // The press is forgotten before anything can return, so a release that misses still ends it
    // and the next down is accepted.
    Object* down_on = pressed_.get();
    pressed_ = nullptr;
    if (!down_on) return false;
    if (button_at(layout_ui(scene, width, height), x, y) != down_on) return false;
    engine::Button* b = usable_button(down_on);
    return b && b->click();
}

Object* back_button(const std::vector<UiItem>& items) {
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        Object* o = it->object;
        if (!o->get_component<engine::BackKey>() || !usable_button(o)) continue;
        // The centre of the visible part is tested, since a mask may hide the middle of the full
        // rectangle.
        const Rect r = it->shown();
        if (r.w > 0 && r.h > 0 && button_at(items, r.x + r.w / 2, r.y + r.h / 2) == o) return o;
    }
    return nullptr;
}

bool press_back_key(const engine::Scene& scene, int width, int height) {
    Object* o = back_button(layout_ui(scene, width, height));
    return o && o->get_component<engine::Button>()->click();
}

std::string why_not_tappable(const engine::Scene& scene, const Object& button, int width,
                             int height) {
    auto items = layout_ui(scene, width, height);
    const UiItem* item = item_of(items, &button);
    if (!item) {
        for (const Object* o = &button; o; o = o->parent())
            if (const auto* h = o->get_component<engine::HideUnderPanels>();
                h && h->enabled() && button.active_in_hierarchy())
                return button.path() + " is hidden while a panel is up";
        for (const Object* o = &button; o; o = o->parent())
            if (const auto* h = o->get_component<engine::HideUnderDialogs>();
                h && h->enabled() && button.active_in_hierarchy())
                return button.path() + " is hidden while a dialog is up";
        return button.path() + " is not on a shown canvas";
    }
    if (item->rect.w <= 0 || item->rect.h <= 0) return button.path() + " has no area on the screen";
    const Rect r = item->shown();
    if (r.w <= 0 || r.h <= 0) return button.path() + " is masked out of view";
    const float x = r.x + r.w / 2, y = r.y + r.h / 2;
    if (button_at(items, x, y) == &button) return "";
    Object* cover = top_at(items, x, y);
    if (!cover) return button.path() + " takes no taps";
    // top_at found the element itself but button_at refused it: a plain image, say, or a Button
    // that is not pressable.
    if (cover == &button) return button.path() + " takes taps but is no button";
    return button.path() + " is covered by " + cover->path();
}

std::string tap(const engine::Scene& scene, const Object& button, int width, int height) {
    std::string why = why_not_tappable(scene, button, width, height);
    if (!why.empty()) return why;
    // The layout is a temporary that lasts to the end of this statement, so shown() has to be
    // called here; a kept item pointer would dangle. The empty reason above means the item was
    // found.
    const Rect r = item_of(layout_ui(scene, width, height), &button)->shown();
    const float x = r.x + r.w / 2, y = r.y + r.h / 2;
    Pointer pointer;
    pointer.down(scene, width, height, x, y);
    pointer.up(scene, width, height, x, y);
    return "";
}

}  // namespace ui
