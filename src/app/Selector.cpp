/*
 * Turns a selector string into a pointer to a live object, component or value, then lets callers
 * read it as text or as an engine value. The first part of the string picks a starting point, and
 * a loop then consumes one separator and its name or index at a time, replacing the current result
 * with what that step reaches. The first step that fails ends the parse with an error text and a
 * result of kind nothing. Results hold raw pointers and own nothing, so use them before the
 * objects they name go away.
 */
#include "Selector.h"

#include <cctype>
#include <charconv>

using namespace engine;

// Null covers an empty result, a component or reference that is null, and a value that is no
// reference at all.
Object* Selected::as_object() const {
    switch (kind) {
        case Kind::object:
            return object;
        case Kind::component:
            return component ? &component->object() : nullptr;
        case Kind::value:
            // Inside these members a plain Kind means Selected::Kind, so the engine's own enum has
            // to be qualified. Both reference kinds resolve to an object, which lets a field
            // holding a reference be followed by / or : as if the object had been named.
            if (type && type->kind() == engine::Kind::object_ref) return type->object(value);
            if (type && type->kind() == engine::Kind::component_ref) return type->object(value);
            return nullptr;
        case Kind::nothing:
            return nullptr;
    }
    return nullptr;
}

Component* Selected::as_component() const {
    if (kind == Kind::component) return component;
    // An object reference gives null here, since it does not say which component is meant.
    if (kind == Kind::value && type && type->kind() == engine::Kind::component_ref)
        return type->component(value);
    return nullptr;
}

// A failed selection also reads as "none", so check error first to tell it from a selector that
// really named nothing.
std::string Selected::text() const {
    switch (kind) {
        case Kind::nothing:
            return "none";
        case Kind::object:
            return object ? object->path() : "none";
        case Kind::component:
            // Path and class are joined by a colon, the same form select accepts for a component
            // of an object.
            return component
                       ? component->object().path() + ":" + std::string(component->class_name())
                       : "none";
        case Kind::value:
            // type is used unchecked: a result of kind value must carry one.
            return type->to_text(value);
    }
    return "none";
}

Value Selected::read() const {
    switch (kind) {
        case Kind::nothing:
            return Value::none();
        case Kind::object:
            return Value::object(ObjRef(object));
        case Kind::component:
            return Value::component(WeakRef<Component>(component));
        case Kind::value:
            return type->read(value);
    }
    return Value::none();
}

namespace {

// Reads a name up to the next separator ('.', '[', '/', ':').
std::string_view take_name(std::string_view& s) {
    // The separator stays at the front of s for the caller to act on: "Canvas/main_panel" yields
    // "Canvas" and leaves "/main_panel". If s already starts with a separator, the name is empty
    // and s is unchanged.
    size_t n = 0;
    while (n < s.size() && s[n] != '.' && s[n] != '[' && s[n] != '/' && s[n] != ':') ++n;
    auto out = s.substr(0, n);
    s.remove_prefix(n);
    return out;
}

// The kind stays at its default, nothing; only the error text marks the failure.
Selected fail(std::string why) {
    Selected s;
    s.error = std::move(why);
    return s;
}

// Null gives kind nothing with no error, which is how the selector "none" succeeds.
Selected of_object(Object* o) {
    Selected s;
    s.kind = o ? Selected::Kind::object : Selected::Kind::nothing;
    s.object = o;
    return s;
}

Selected of_component(Component* c) {
    Selected s;
    s.kind = c ? Selected::Kind::component : Selected::Kind::nothing;
    s.component = c;
    return s;
}

Selected of_value(const TypeOps* t, void* v, Component* owner) {
    Selected s;
    s.kind = Selected::Kind::value;
    s.type = t;
    s.value = v;
    s.owner = owner;
    return s;
}

// Null stands for a missing parent, a malformed index and a missing child alike, so the caller
// reports all three as "no child".
Object* child_step(Object* at, std::string_view name) {
    if (!at) return nullptr;
    if (!name.empty() && name[0] == '#') {
        size_t index = 0;
        auto r = std::from_chars(name.data() + 1, name.data() + name.size(), index);
        // Checking the end pointer rejects trailing characters: "#2x" parses 2 but stops before
        // the x. A lone "#" or a number too large for size_t fails through ec.
        if (r.ec != std::errc() || r.ptr != name.data() + name.size()) return nullptr;
        return at->child(index);
    }
    return at->find_child(name);
}

Component* first_in_scene(Engine& eng, const ClassInfo& info) {
    Component* found = nullptr;
    eng.scene().visit([&](Object& o) {
        for (auto& c : o.components())
            if (info.is_a(c.get())) {
                found = c.get();
                return false;
            }
        return true;
    });
    return found;
}

}  // namespace

Selected select(Engine& eng, std::string_view sel) {
    Selected cur;
    if (sel.empty()) return fail("empty selector");
    if (sel == "none") return of_object(nullptr);

    if (sel.front() == '/') {
        sel.remove_prefix(1);
        std::string_view root = take_name(sel);
        Object* o = nullptr;
        if (!root.empty() && root[0] == '#') {
            size_t index = 0;
            auto r = std::from_chars(root.data() + 1, root.data() + root.size(), index);
            if (r.ec != std::errc() || r.ptr != root.data() + root.size())
                return fail("bad root index /" + std::string(root));
            // The bound is checked before indexing: with three roots, /#2 is the last and /#3 ends
            // as "no object /#3".
            o = index < eng.scene().roots().size() ? eng.scene().roots()[index].get() : nullptr;
        } else {
            o = eng.scene().root(root);
        }
        if (!o) return fail("no object /" + std::string(root));
        cur = of_object(o);
    } else if (sel.substr(0, 4) == "tag:") {
        // This prefix must be tested before the class branch, which would otherwise look up a
        // class called "tag".
        sel.remove_prefix(4);
        std::string_view tag = take_name(sel);
        Object* o = eng.find_with_tag(tag);
        if (!o) return fail("no active object tagged " + std::string(tag));
        cur = of_object(o);
    } else {
        std::string_view cls = take_name(sel);
        const ClassInfo* info = Registry::global().find(cls);
        if (!info) return fail("no class or path \"" + std::string(cls) + "\"");
        // Class-wide values first: they need no object.
        if (!sel.empty() && sel.front() == '.') {
            // Works on a copy, so if the name is no class-wide value, sel still holds ".name" and
            // the loop below takes it as a field of the instance.
            std::string_view rest = sel.substr(1);
            std::string_view name = take_name(rest);
            if (const StaticField* sf = info->find_static(name)) {
                cur = of_value(sf->type, sf->value, nullptr);
                sel = rest;
                goto walk;
            }
        }
        {
            Component* c = info->published_instance();
            if (!c) c = first_in_scene(eng, *info);
            if (!c) return fail("no " + info->name + " in the scene");
            cur = of_component(c);
        }
    }

walk:
    // Each pass removes at least its separator, so the loop ends.
    while (!sel.empty()) {
        char sep = sel.front();
        if (sep == '/') {
            sel.remove_prefix(1);
            std::string_view name = take_name(sel);
            Object* o = child_step(cur.as_object(), name);
            if (!o) return fail("no child \"" + std::string(name) + "\" under " + cur.text());
            cur = of_object(o);
        } else if (sep == ':') {
            sel.remove_prefix(1);
            std::string_view cls = take_name(sel);
            // For a component this is the object it sits on, so a second :Class moves to another
            // component of the same object.
            Object* o = cur.as_object();
            if (!o) return fail(cur.text() + " is not an object");
            Component* c = o->get_component(cls);
            if (!c) return fail(o->path() + " has no " + std::string(cls));
            cur = of_component(c);
        } else if (sep == '[') {
            size_t close = sel.find(']');
            if (close == std::string_view::npos) return fail("missing ]");
            size_t index = 0;
            // For "[12].x" close is 3, so the digits are "12" and removing four characters leaves
            // ".x". Empty brackets fail as a bad index.
            auto digits = sel.substr(1, close - 1);
            auto r = std::from_chars(digits.data(), digits.data() + digits.size(), index);
            if (r.ec != std::errc() || r.ptr != digits.data() + digits.size())
                return fail("bad index [" + std::string(digits) + "]");
            sel.remove_prefix(close + 1);
            if (cur.kind != Selected::Kind::value || cur.type->kind() != engine::Kind::list)
                return fail(cur.text() + " is not a list");
            void* v = cur.type->at(cur.value, index);
            if (!v)
                return fail("index " + std::to_string(index) + " is past the end (" +
                            std::to_string(cur.type->size(cur.value)) + " entries)");
            // The owner carries over, so an entry deep inside a list still knows the component
            // whose field holds it.
            cur = of_value(cur.type->element(), v, cur.owner);
        } else if (sep == '.') {
            sel.remove_prefix(1);
            std::string_view name = take_name(sel);
            // Through a reference: go on from what it points at.
            if (cur.kind == Selected::Kind::value &&
                cur.type->kind() == engine::Kind::component_ref) {
                // cur becomes the target component, so the next block looks the name up there in
                // the same pass.
                Component* c = cur.type->component(cur.value);
                if (!c) return fail("the reference is empty");
                cur = of_component(c);
            }
            if (cur.kind == Selected::Kind::component) {
                const ClassInfo* info = cur.component->class_info();
                const FieldInfo* f = info ? info->fields.find(name) : nullptr;
                if (f) {
                    cur = of_value(f->type, f->access(cur.component), cur.component);
                    continue;
                }
                // Instance fields come first; a class-wide value is tried only when none has that
                // name, and it gets no owner.
                const StaticField* sf = info ? info->find_static(name) : nullptr;
                if (sf) {
                    cur = of_value(sf->type, sf->value, nullptr);
                    continue;
                }
                return fail(std::string(cur.component->class_name()) + " has no field \"" +
                            std::string(name) + "\"");
            }
            if (cur.kind == Selected::Kind::value && cur.type->kind() == engine::Kind::list &&
                name == "count") {
                // The result keeps a pointer to this number, so it must outlive the call. The next
                // .count on the same thread overwrites it; read one before selecting another.
                static thread_local std::int32_t count;
                count = static_cast<std::int32_t>(cur.type->size(cur.value));
                cur = of_value(type_of<std::int32_t>(), &count, nullptr);
                continue;
            }
            if (cur.kind == Selected::Kind::value && cur.type->record()) {
                const FieldInfo* f = cur.type->record()->find(name);
                if (!f)
                    return fail(cur.type->type_name() + " has no field \"" + std::string(name) +
                                "\"");
                cur = of_value(f->type, f->access(cur.value), cur.owner);
                continue;
            }
            return fail("cannot take ." + std::string(name) + " of " + cur.text());
        } else {
            // Reached only after a closing bracket, as in "[5]x", because names always stop at a
            // separator or the end.
            return fail("unexpected \"" + std::string(sel) + "\"");
        }
    }
    return cur;
}
