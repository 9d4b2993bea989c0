#pragma once
// The focus of a keyboard or gamepad player: one pressable element on screen, shown with a
// highlight, moved by direction to the nearest one that way or in reading order (Tab), and
// pressed as a tap at its centre would press it. It goes only to the buttons (enabled,
// pressable, shown) and text entries of the top-most dialog or panel (the one drawn last that
// has any), and of those only to the ones a tap at their centre reaches: never to one hidden
// under a dialog or another panel. A primary button (Button::primary) on no panel or dialog
// (the OK of a message shown over the driving) takes it too, with the other buttons of the card
// it sits on (its nearest ancestor with an image). While none of these is up (the bus is being
// driven) there is no focus: the keys and the gamepad drive.
//
// Where it starts: on the first primary button in reading order (the menu's Play, the name
// panel's OK, the vehicle list's Buy or Next, the first open mode, a result panel's Next); where
// none can have it, on the first button in reading order inside the dialog's or panel's own
// rectangle (before those set beside it, then text entries): the pause panel's Resume.

#include <vector>

#include "platform/engine/Engine.h"
#include "platform/ui/UiLayout.h"

namespace ui {

// The elements the focus can be on, in reading order (rows from the top, each left to right).
std::vector<const UiItem*> focus_targets(const std::vector<UiItem>& items, int width, int height);

// What the focus is on now: nothing (driving), a message over the driving (only its card's
// buttons are up, so the driving keys keep their meanings where they can), or a panel or dialog.
enum class FocusScope { none, message, screen };
FocusScope focus_scope(const std::vector<UiItem>& items, int width, int height);

// Where the focus starts on what is shown; nullptr when nothing can have it or no panel or
// dialog is up.
engine::Object* first_focus(const std::vector<UiItem>& items, int width, int height);

// The nearest target from `from` toward dx, dy (each -1, 0 or 1; y up): the one whose edge is
// closest that way, counting distance off the line twice. `from` when none lies that way.
engine::Object* focus_toward(const std::vector<UiItem>& items, int width, int height,
                             const engine::Object* from, int dx, int dy);

// The next (step 1) or previous (step -1) target in reading order after `from`, round the end.
engine::Object* focus_next(const std::vector<UiItem>& items, int width, int height,
                           const engine::Object* from, int step);

// The highlighted element: hidden until the player moves the focus, hidden again by the mouse or
// a finger. While shown it stays on its element as long as that can have the focus, else goes
// to where the focus starts on what is shown then (nothing while no screen offers any).
class Focus {
  public:
    // The element highlighted; nullptr while hidden or when nothing on screen can have it.
    engine::Object* target() const { return shown_ ? target_.get() : nullptr; }
    bool shown() const { return shown_; }
    void hide() {
        shown_ = false;
        target_ = nullptr;
    }
    // A direction (dx, dy, y up) or a step through reading order (step ±1): shows the
    // highlight where the focus starts when it was hidden or had no element, else moves it.
    void move(const std::vector<UiItem>& items, int width, int height, int dx, int dy);
    void step(const std::vector<UiItem>& items, int width, int height, int step);
    // Shows the highlight (where the focus starts when it was hidden or its element went);
    // returns whether it was already shown on the element it is on (so a press goes to it).
    bool show(const std::vector<UiItem>& items, int width, int height);
    // Keeps it on an element that can have the focus (see above).
    void refresh(const std::vector<UiItem>& items, int width, int height);

  private:
    bool shown_ = false;
    engine::ObjRef target_;
};

}  // namespace ui
