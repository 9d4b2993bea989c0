#pragma once
// Small steps the economy screens share: showing objects that the scene data may leave out,
// list entries that may be missing, labels, the button click and the menu classes reached by
// name through their published slot (so these screens do not depend on the menu's library).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/ui/Ui.h"

namespace garage {

// Shows or hides an object with everything under it; a missing object is skipped.
inline void set_shown(engine::Object* object, bool shown) {
    if (object) object->set_active(shown);
}
inline void set_shown(const engine::ObjRef& object, bool shown) {
    set_shown(object.get(), shown);
}
template <typename C>
void set_shown(const engine::CompRef<C>& component, bool shown) {
    if (C* c = component.get()) c->object().set_active(shown);
}

// The entry, or nullptr when the list is too short or the entry is empty.
template <typename T>
T* entry(const std::vector<engine::WeakRef<T>>& list, long long index) {
    if (index < 0 || static_cast<size_t>(index) >= list.size()) return nullptr;
    return list[static_cast<size_t>(index)].get();
}

// A label's new text; a missing label is skipped.
inline void set_label(const engine::CompRef<engine::Text>& label, const std::string& text) {
    if (engine::Text* t = label.get()) t->text = text;
}

// The number a label shows, when its whole text is a plain decimal 32-bit integer.
std::optional<std::int32_t> plain_integer(std::string_view text);

// The interface click: the main camera object plays it when something there answers.
inline void click() {
    engine::engine().send_to_main_camera("Click");
}

// The object published in the `instance` (or `Instance`) slot of a class registered under this
// name; nullptr when the class is not registered or its object is gone.
engine::Component* published(std::string_view class_name);
// Runs an operation without argument on that object; false (with a log line) when none answers.
bool call_published(std::string_view class_name, std::string_view op);
// An object field of that published object (mainManu's "mode_Panel", say).
engine::Object* published_object_field(std::string_view class_name, std::string_view field);

}  // namespace garage
