/*
 * Builds overlays out of engine objects: a canvas as the root, placed rectangles beneath it, and
 * images, texts and buttons as components on those rectangles. An overlay is kept track of by its
 * root's name alone, which is how a later call finds or removes it. The building functions need a
 * current engine, while root and remove do nothing without one.
 */
#include "Overlay.h"

namespace overlay {

engine::Object* root(const char* name) {
    if (!engine::Engine::has_current()) return nullptr;
    return engine::engine().scene().root(name);
}

void remove(const char* name) {
    // An object already marked for destruction is not marked twice. It can still be found by name
    // until it goes, so callers that ask whether an overlay shows test destroy_pending too.
    if (engine::Object* o = root(name); o && !o->destroy_pending()) engine::engine().destroy(o);
}

engine::Object* make_canvas(const char* name, int order) {
    // Created without a parent, so it becomes a scene root, which is where root() looks for the
    // name.
    engine::Object* r = engine::engine().create_object(name);
    r->add_component<engine::Canvas>()->sort_order = order;
    return r;
}

engine::Object* make_rect(const std::string& name, engine::Object* parent, engine::Vec3 anchor_min,
                          engine::Vec3 anchor_max, engine::Vec3 offset_min,
                          engine::Vec3 offset_max) {
    engine::Object* o = engine::engine().create_object(name, parent);
    auto* rect = o->add_component<engine::UiRect>();
    rect->anchor_min = anchor_min;
    rect->anchor_max = anchor_max;
    rect->offset_min = offset_min;
    rect->offset_max = offset_max;
    return o;
}

engine::Object* full_panel(engine::Object* parent, engine::Color color) {
    // Anchors from 0 to 1 with zero offsets make the panel cover its parent, whatever the parent's
    // size.
    engine::Object* panel = make_rect("Panel", parent, {0, 0, 0}, {1, 1, 0}, {}, {});
    panel->add_component<engine::Image>()->color = color;
    // Over the game's panels, not one of them: nothing beneath takes a tap until it closes.
    panel->add_component<engine::Modal>();
    return panel;
}

engine::Text* add_text(engine::Object* parent, const std::string& name, const std::string& words,
                       engine::Vec3 anchor_min, engine::Vec3 anchor_max) {
    // With zero offsets the text box is purely a share of the parent: anchors 0.2 to 0.8 across
    // give it 60% of the width.
    engine::Object* o = make_rect(name, parent, anchor_min, anchor_max, {}, {});
    auto* text = o->add_component<engine::Text>();
    text->text = words;
    text->color = {1, 1, 1, 1};
    return text;
}

engine::Button* add_button(engine::Object* parent, const std::string& name,
                           const std::string& label, engine::Vec3 anchor, engine::Vec3 offset_min,
                           engine::Vec3 offset_max, engine::Color color) {
    // Both corners use the same anchor, so the offsets alone set the size: {-80, 20} to {80, 80}
    // is a button 160 wide and 60 high at any parent size.
    engine::Object* o = make_rect(name, parent, anchor, anchor, offset_min, offset_max);
    o->add_component<engine::Image>()->color = color;
    add_text(o, "Label", label, {0, 0, 0}, {1, 1, 0});
    return o->add_component<engine::Button>();
}

engine::Button* add_close(engine::Object* panel) {
    // Measured from the top right corner, these offsets give a button 100 by 60, set 10 in from
    // both edges.
    engine::Button* close = add_button(panel, "Close", "Close", {1, 1, 0}, {-110, -70, 0},
                                       {-10, -10, 0}, {0.8f, 0.2f, 0.2f, 1});
    // The back key closes the overlay too; an overlay over the whole screen keeps it from
    // reaching anything beneath.
    close->object().add_component<engine::BackKey>();
    return close;
}

}  // namespace overlay
