#pragma once
// Pieces of the desktop overlays (ads, the share notice): screen-space panels placed over the
// current scene as roots of their own, above every canvas of the game's scenes. They belong to the
// scene they were shown in and go with it.

#include <string>

#include "platform/engine/Engine.h"
#include "platform/ui/Ui.h"

namespace overlay {

// Above every canvas of the game's own scenes.
constexpr int kOrder = 1000;

// The overlay root of that name (perhaps going at the end of the frame), or nullptr.
engine::Object* root(const char* name);
// Marks it for removal, if it is there.
void remove(const char* name);

engine::Object* make_canvas(const char* name, int order);
engine::Object* make_rect(const std::string& name, engine::Object* parent, engine::Vec3 anchor_min,
                          engine::Vec3 anchor_max, engine::Vec3 offset_min,
                          engine::Vec3 offset_max);
engine::Object* full_panel(engine::Object* parent, engine::Color color);
engine::Text* add_text(engine::Object* parent, const std::string& name, const std::string& words,
                       engine::Vec3 anchor_min, engine::Vec3 anchor_max);
// A button with a label: "Close" in the panel's top right corner, or anywhere.
engine::Button* add_button(engine::Object* parent, const std::string& name,
                           const std::string& label, engine::Vec3 anchor, engine::Vec3 offset_min,
                           engine::Vec3 offset_max, engine::Color color);
engine::Button* add_close(engine::Object* panel);

}  // namespace overlay
