#pragma once
// Small steps that every front-end handler repeats: showing and hiding objects that may be
// missing from the scene data, reading list entries that may be missing, and the button click.

#include <cstddef>
#include <vector>

#include "platform/anim/Animator.h"
#include "platform/engine/Engine.h"

namespace menu {

// Shows or hides an object with everything under it; a missing object is skipped.
inline void set_shown(const engine::ObjRef& object, bool shown) {
    if (engine::Object* o = object.get()) o->set_active(shown);
}
inline void set_shown(engine::Object* object, bool shown) {
    if (object) object->set_active(shown);
}

// Active itself and through all its parents.
inline bool is_shown(const engine::ObjRef& object) {
    engine::Object* o = object.get();
    return o && o->active_in_hierarchy();
}

// The entry, or nullptr when the list is too short or the entry is empty.
inline engine::Object* entry(const std::vector<engine::ObjRef>& list, long long index) {
    if (index < 0 || static_cast<size_t>(index) >= list.size()) return nullptr;
    return list[static_cast<size_t>(index)].get();
}

inline engine::Animator* animator_of(engine::Object* object) {
    return object ? object->get_component<engine::Animator>() : nullptr;
}
inline engine::Animator* animator_of(const engine::ObjRef& object) {
    return animator_of(object.get());
}

// The interface click: the main camera object plays it when something there answers.
inline void click() {
    engine::engine().send_to_main_camera("Click");
}

}  // namespace menu
