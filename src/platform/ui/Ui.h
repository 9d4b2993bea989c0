#pragma once
// Renderer-neutral interface elements: what the game sets and the renderer draws. These hold
// only state; where they land and what a tap reaches is UiLayout.h, the press rule UiInput.h.

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"

namespace engine {

// A pressable element. Clicks from the mouse, a touch and the automation `press` all go through
// click(); a button that is not pressable ignores them.
class Button : public Component {
  public:
    bool interactable = true;
    // The button a player presses to go on from what it is on (a panel's Play or Next, a
    // message's OK): a keyboard or gamepad player's highlight starts on it (UiFocus.h).
    bool primary = false;
    std::vector<Binding> on_click;

    bool pressable() const { return interactable; }
    void set_pressable(bool on) { interactable = on; }
    // Handlers from code, run after the scene-data bindings.
    void add_listener(std::function<void()> fn) { listeners_.push_back(std::move(fn)); }
    // Runs the handlers when pressable; returns whether it did.
    bool click();
    int clicks() const { return clicks_; }

    static void reflect(ClassBuilder<Button>& c);

  private:
    std::vector<std::function<void()>> listeners_;
    int clicks_ = 0;
};

// A picture (or a flat colour) that can be drawn partly: `fill_amount` from 0 to 1 (bars).
class Image : public Component {
  public:
    std::string sprite;
    Color color;
    bool filled = false;  // draws only the `fill_amount` share, from the left
    float fill_amount = 1;

    float fill() const { return fill_amount; }
    // Clamped to 0..1.
    void set_fill(float value);
    void on_create() override { set_fill(fill_amount); }

    static void reflect(ClassBuilder<Image>& c);
};

class Text : public Component {
  public:
    std::string text;
    float font_size = 32;
    Color color{0, 0, 0, 1};
    std::string align = "center";  // "left", "center" or "right"

    static void reflect(ClassBuilder<Text>& c);
};

// A single-line entry the player types into (the name field).
// The first `characters` UTF-8 code points of `text` (all of it when shorter), never cutting a
// character in two.
std::string first_characters(const std::string& text, int characters);

class TextEntry : public Component {
  public:
    std::string text;
    std::string placeholder;
    int max_length = 0;  // in characters (UTF-8 code points); 0: no limit
    std::vector<Binding> on_changed;

    // Replaces the text (cut to max_length) and runs the on_changed bindings.
    void set_text(const std::string& value);

    static void reflect(ClassBuilder<TextEntry>& c);
};

// The root of a screen-space interface; the renderer lays its children out against
// `reference_width` x `reference_height`.
class Canvas : public Component {
  public:
    float reference_width = 1280;
    float reference_height = 720;
    int sort_order = 0;

    static void reflect(ClassBuilder<Canvas>& c);
};

// Where an interface element sits inside its parent: anchors (0..1 of the parent's rectangle,
// x from the left, y from the bottom) and offsets in reference pixels. The object's own position
// (x, y) shifts the element by that many reference pixels more, children included.
class UiRect : public Component {
  public:
    Vec3 anchor_min{0.5f, 0.5f, 0};
    Vec3 anchor_max{0.5f, 0.5f, 0};
    Vec3 offset_min{-50, -50, 0};
    Vec3 offset_max{50, 50, 0};

    static void reflect(ClassBuilder<UiRect>& c);
};

// Children of this element are drawn and take presses only inside its rectangle (a strip that
// slides behind a window).
class Mask : public Component {
  public:
    static void reflect(ClassBuilder<Mask>& c);
};

// Marks the button that the back key (Esc, a phone's back button) presses while a tap could reach
// it (UiInput.h).
class BackKey : public Component {
  public:
    static void reflect(ClassBuilder<BackKey>& c);
};

// A dialog: while it is shown, what was drawn before it takes no taps, inside or outside its
// rectangle (the panel it opened over stays in view but waits). What is drawn after it (a bar
// above everything, an overlay) still does.
class Modal : public Component {
  public:
    static void reflect(ClassBuilder<Modal>& c);
};

// This element and everything under it are not drawn and take no taps while a panel elsewhere is
// up (the driving controls around the start, pause and result panels); its active flag is left
// alone.
class HideUnderPanels : public Component {
  public:
    static void reflect(ClassBuilder<HideUnderPanels>& c);
};

// This element and everything under it are not drawn and take no taps while a dialog (Modal) is
// up anywhere (the menu's promotion strip, which would show beside a dialog narrower than the
// screen); its active flag is left alone.
class HideUnderDialogs : public Component {
  public:
    static void reflect(ClassBuilder<HideUnderDialogs>& c);
};

void register_ui_classes(Registry& registry);

}  // namespace engine
