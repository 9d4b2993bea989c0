#pragma once
// Where every shown interface element lands on a window of a given size. Each Canvas is laid out
// against its reference resolution, scaled evenly so the reference frame fits the window (the
// spare room on the longer side goes to the anchors); UiRect anchors place elements inside their
// parent's rectangle, offsets are in reference pixels. An element without a UiRect fills its
// parent; the object's own x and y move it by that many reference pixels more (sliding strips).
// An object's scale shrinks or grows its rectangle about the centre, children included (panel
// tweens). A Mask clips its descendants to its rectangle. Pixels count from the bottom-left, as
// touches do.

#include <vector>

#include "platform/engine/Engine.h"

namespace render {

struct Rect {
    float x = 0, y = 0, w = 0, h = 0;
    bool contains(float px, float py) const {
        return px >= x && px <= x + w && py >= y && py <= y + h;
    }
};

struct UiItem {
    engine::Object* object;
    Rect rect;
    float scale;  // reference pixels to window pixels, object scale included (text size)
    // Inside a Mask: only this part of the window shows it and takes its presses.
    bool clipped = false;
    Rect clip;
    bool visible_at(float px, float py) const {
        return rect.contains(px, py) && (!clipped || clip.contains(px, py));
    }
    // The part of the window that shows it (empty when its mask hides it all).
    Rect shown() const;
};

// Every shown element under every active Canvas, in drawing order: canvases by sort_order, then
// tree order (parents under their children). Later items are on top.
std::vector<UiItem> layout_ui(const engine::Scene& scene, int width, int height);

// The top-most shown, enabled and pressable Button under the point; nullptr when none.
engine::Object* button_at(const std::vector<UiItem>& items, float x, float y);
// The top-most shown TextEntry under the point; nullptr when none.
engine::Object* text_entry_at(const std::vector<UiItem>& items, float x, float y);
// The top-most shown, pressable Button that carries a BackKey; nullptr when none.
engine::Object* back_button(const std::vector<UiItem>& items);

}  // namespace render
