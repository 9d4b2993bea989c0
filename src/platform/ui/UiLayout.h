#pragma once
// Where every shown interface element lands on a screen of a given size, and what a tap at a
// point reaches. The same rules serve the desktop window, a phone and the automation `press`.
//
// Layout: each Canvas is laid out against its reference resolution, scaled evenly so the
// reference frame fits the screen (the spare room on the longer side goes to the anchors); UiRect
// anchors place elements inside their parent's rectangle, offsets are in reference pixels. An
// element without a UiRect fills its parent (a canvas: the screen); the object's own x and y move
// it by that many reference pixels more (sliding strips). An object's scale shrinks or grows its
// rectangle about the centre, children included (panel tweens). A Mask clips its descendants to
// its rectangle, for drawing and for taps. Pixels count from the bottom-left, as touches do.
//
// Taps: the top-most shown element under the point that takes taps gets it, and nothing under it
// does. Buttons, text entries and images (enabled and not fully transparent: panels, bars,
// full-screen overlays) take taps; labels and empty containers let them through. A tap on an
// image inside a button (an icon, a marker) is the button's.

#include <vector>

#include "platform/engine/Engine.h"

namespace ui {

struct Rect {
    float x = 0, y = 0, w = 0, h = 0;
    bool contains(float px, float py) const {
        return px >= x && px <= x + w && py >= y && py <= y + h;
    }
};

struct UiItem {
    engine::Object* object;
    Rect rect;
    float scale;  // reference pixels to screen pixels, object scale included (text size)
    // Inside a Mask: only this part of the screen shows it and takes its taps.
    bool clipped = false;
    Rect clip;
    bool visible_at(float px, float py) const {
        return rect.contains(px, py) && (!clipped || clip.contains(px, py));
    }
    // The part of the screen that shows it (empty when its mask hides it all).
    Rect shown() const;
    // What it was laid out with: reference pixels to screen pixels of the canvas, and the
    // scales of its ancestors along x and y.
    float base = 1, sx = 1, sy = 1;
};

// The screen that scripts and headless runs tap on.
inline constexpr int kScriptWidth = 1280;
inline constexpr int kScriptHeight = 720;

// Every shown element under every active Canvas, in drawing order: canvases by sort_order, then
// tree order (parents under their children). Later items are on top. What hides under panels
// (HideUnderPanels) is left out while a panel (shown_panels) is up.
std::vector<UiItem> layout_ui(const engine::Scene& scene, int width, int height);

// Lays out again an element and everything under it, in place in `items` (from layout_ui),
// after its own UiRect, position or scale changed and nothing else did: the same places as a
// fresh layout_ui, for a fraction of the cost. Returns false, leaving `items` alone, when the
// element is not among them (or its parent is not, or what is under it no longer matches).
bool lay_out_again(std::vector<UiItem>& items, const engine::Object& o);

// Whether the element takes taps (and so hides what lies under it from them).
bool takes_taps(const engine::Object& o);

// The top-most element under the point that takes taps; nullptr when none.
engine::Object* top_at(const std::vector<UiItem>& items, float x, float y);

// The button a tap at the point presses: the top element's own shown, enabled and pressable
// Button, or its nearest ancestor's. nullptr when the top element is no part of a button, its
// button cannot be pressed, or nothing is there.
engine::Object* button_at(const std::vector<UiItem>& items, float x, float y);

// The text entry a tap at the point reaches (the top element, or its ancestor); nullptr if none.
engine::Object* text_entry_at(const std::vector<UiItem>& items, float x, float y);

// The panels on show, bottom to top: shown elements with an enabled image (a see-through one
// too) and something shown on them, covering at least a fifth of the screen; outermost only
// (what lies inside one is part of it). Bare backdrops and fades, bars, buttons and dialogs
// (Modal) are not panels.
std::vector<engine::Object*> shown_panels(const std::vector<UiItem>& items, int width, int height);
// The dialogs on show (elements with a Modal), bottom to top.
std::vector<engine::Object*> dialogs(const std::vector<UiItem>& items);

// The laid-out item of an object; nullptr when it is not shown on any canvas.
const UiItem* item_of(const std::vector<UiItem>& items, const engine::Object* o);

}  // namespace ui
