#pragma once
// Selectors name things in the running game for scripts and tools:
//   /Canvas/main_panel          an object path from the scene root (/#2 is a child by index)
//   tag:Player                  the first active object with that tag
//   mainManu.snowplayBtn        a reflected field, starting at a class: its published instance
//                               (instance/Instance) when it has one, else the first component of
//                               that class in the scene; class-wide values read without either
//   ModesSelection.selectedImages[5], weaponSelection.guns.count, CarSelection.carModels[1].Price
//   mainManu.loading_panel:Loading.scen_index   a component of an object, and on through it
// Any object selector may go on with /NAME or /#N (children) and :Class (a component).

#include <string>
#include <string_view>

#include "platform/engine/Engine.h"

struct Selected {
    enum class Kind { nothing, object, component, value };
    Kind kind = Kind::nothing;
    engine::Object* object = nullptr;
    engine::Component* component = nullptr;
    const engine::TypeOps* type = nullptr;  // for values
    void* value = nullptr;
    // For values: the component whose field (or an entry or part of it) this is; none for
    // class-wide values.
    engine::Component* owner = nullptr;
    std::string error;  // why nothing was found

    // The object this names (a component's object; a reference value's target).
    engine::Object* as_object() const;
    engine::Component* as_component() const;
    // The value as text: fields in their reflected form, objects as paths, nothing as "none".
    std::string text() const;
    engine::Value read() const;
};

Selected select(engine::Engine& eng, std::string_view selector);
