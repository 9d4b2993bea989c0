#pragma once
// What taps and the back key do, the same on every platform: the window's mouse and touches, a
// phone's touches and back button, and the automation `press` all come through here.
//
// - A click is a press and a release on the same button: the button a tap reaches (UiLayout.h)
//   when the pointer goes down must be the one it reaches when it comes up.
// - The back key presses the top-most shown, pressable button with a BackKey that a tap at its
//   centre would reach. So it belongs to whatever is on top: a panel, overlay or dialog that
//   covers the other back buttons keeps the key to itself, and does nothing with it when it has
//   no back button of its own.
// - A script's press taps the button's centre and fails, naming the cover, when something else
//   would take that tap.

#include <string>

#include "platform/engine/Engine.h"
#include "platform/ui/UiLayout.h"

namespace ui {

// The press and release rule for one pointer (a mouse, a finger).
class Pointer {
  public:
    // The pointer goes down at x, y of a width x height screen: remembers the button it reached.
    void down(const engine::Scene& scene, int width, int height, float x, float y);
    // It comes up: clicks the remembered button when the release reaches the same one. Returns
    // whether a button was clicked.
    bool up(const engine::Scene& scene, int width, int height, float x, float y);
    // The button held down, for drawing it pressed; nullptr when none.
    engine::Object* pressed() const { return pressed_.get(); }

  private:
    engine::ObjRef pressed_;
};

// The button the back key presses now; nullptr when none.
engine::Object* back_button(const std::vector<UiItem>& items);
// Presses it; returns whether there was one.
bool press_back_key(const engine::Scene& scene, int width, int height);

// Why a tap at the centre of `button` would not press it on a width x height screen ("" when it
// would): not on a shown canvas, no area, masked out of view, or covered, naming the cover. The
// tap lands on the centre of the part of the button that shows.
std::string why_not_tappable(const engine::Scene& scene, const engine::Object& button, int width,
                             int height);

// Taps the centre of `button` (down and up, through a Pointer); returns why_not_tappable's
// reason, and clicks nothing, when the tap would not reach it.
std::string tap(const engine::Scene& scene, const engine::Object& button, int width, int height);

}  // namespace ui
