/*
 * Gives the interface elements their few active parts: pressing a button, clamping a fill, and
 * cutting and announcing entered text. The reflect() functions tie field names to members, and
 * register_ui_classes() adds the element classes to a registry by name. A press or a text change
 * updates the element's own state first, then runs handlers from a copied list.
 */
#include "Ui.h"

#include "platform/log/Log.h"

namespace engine {

bool Button::click() {
    if (!interactable) return false;
    // Counted before the handlers run, so a handler reading clicks() already sees this press.
    ++clicks_;
    // Copy: a handler may change the bindings (or destroy this button's scene).
    auto bindings = on_click;
    auto listeners = listeners_;
    // A binding or listener may destroy this button. The remaining bindings still run from the
    // copy, but listeners stop once self is empty; nothing after the loops touches a member.
    WeakRef<Component> self(this);
    for (auto& b : bindings) invoke_binding(b);
    for (auto& fn : listeners)
        if (self) fn();
    return true;
}

void Button::reflect(ClassBuilder<Button>& c) {
    c.field("interactable", &Button::interactable)
        .field("primary", &Button::primary)
        .field("on_click", &Button::on_click);
}

// 1.3 becomes 1 and -0.2 becomes 0. on_create() passes fill_amount through here too, since a value
// written straight to the field skips the clamp.
void Image::set_fill(float value) {
    fill_amount = value < 0 ? 0 : (value > 1 ? 1 : value);
}

void Image::reflect(ClassBuilder<Image>& c) {
    c.field("sprite", &Image::sprite)
        .field("color", &Image::color)
        .field("filled", &Image::filled)
        .field("fill_amount", &Image::fill_amount);
}

void Text::reflect(ClassBuilder<Text>& c) {
    c.field("text", &Text::text)
        .field("font_size", &Text::font_size)
        .field("color", &Text::color)
        .field("align", &Text::align);
}

// For "né!" and 2, end goes to 1, then past both bytes of "é" to 3. A count of zero or less gives
// an empty string.
std::string first_characters(const std::string& text, int characters) {
    std::size_t end = 0;
    for (int n = 0; n < characters && end < text.size(); ++n) {
        ++end;  // past the lead byte, then past its continuation bytes
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    }
    return text.substr(0, end);
}

// The bindings run even when the text stays the same, and they see it already cut.
void TextEntry::set_text(const std::string& value) {
    text = max_length > 0 ? first_characters(value, max_length) : value;
    auto bindings = on_changed;
    for (auto& b : bindings) invoke_binding(b);
}

void TextEntry::reflect(ClassBuilder<TextEntry>& c) {
    c.field("text", &TextEntry::text)
        .field("placeholder", &TextEntry::placeholder)
        .field("max_length", &TextEntry::max_length)
        .field("on_changed", &TextEntry::on_changed);
}

void Canvas::reflect(ClassBuilder<Canvas>& c) {
    c.field("reference_width", &Canvas::reference_width)
        .field("reference_height", &Canvas::reference_height)
        .field("sort_order", &Canvas::sort_order);
}

void UiRect::reflect(ClassBuilder<UiRect>& c) {
    c.field("anchor_min", &UiRect::anchor_min)
        .field("anchor_max", &UiRect::anchor_max)
        .field("offset_min", &UiRect::offset_min)
        .field("offset_max", &UiRect::offset_max);
}

// No fields to list: having the component is the whole setting, as with the four markers below.
void Mask::reflect(ClassBuilder<Mask>&) {}

void BackKey::reflect(ClassBuilder<BackKey>&) {}

void Modal::reflect(ClassBuilder<Modal>&) {}

void HideUnderPanels::reflect(ClassBuilder<HideUnderPanels>&) {}
void HideUnderDialogs::reflect(ClassBuilder<HideUnderDialogs>&) {}

void register_ui_classes(Registry& registry) {
    registry.add<Button>("Button");
    registry.add<Image>("Image");
    registry.add<Text>("Text");
    registry.add<TextEntry>("TextEntry");
    registry.add<Canvas>("Canvas");
    registry.add<UiRect>("UiRect");
    registry.add<Mask>("Mask");
    registry.add<BackKey>("BackKey");
    registry.add<Modal>("Modal");
    registry.add<HideUnderPanels>("HideUnderPanels");
    registry.add<HideUnderDialogs>("HideUnderDialogs");
}

}  // namespace engine
