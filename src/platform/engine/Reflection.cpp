/*
 * Moves typed fields, reached through untyped pointers, between JSON, display text and run-time
 * Values, and calls component operations by name. A TypeOps object serves one field type: load
 * fills a field from JSON and reports problems through LoadContext, while assign takes a Value and
 * answers false when it does not fit. Lists and records recurse into the TypeOps of their elements
 * and fields, extending the field name in a copied context so that errors say where they arose. At
 * run time invoke_binding finds the component a loaded Binding names and hands it to invoke_op,
 * which checks the argument before the call.
 */
#include "Reflection.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include <nlohmann/json.hpp>

#include "platform/log/Log.h"

namespace engine {

using nlohmann::json;

namespace {

// Six significant digits, so the float nearest 0.1 prints as 0.1 and not as 0.100000001. The text
// is for reading: 1234567 becomes 1.23457e+06 and does not convert back exactly.
std::string number_text(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

// Words for error messages. The integer test must precede is_number, which is also true for
// integers; swapped, 3 would be reported as "a number".
std::string json_kind(const json& j) {
    if (j.is_null()) return "null";
    if (j.is_boolean()) return "a boolean";
    if (j.is_number_integer()) return "an integer";
    if (j.is_number()) return "a number";
    if (j.is_string()) return "a text";
    if (j.is_array()) return "a list";
    return "an object";
}

// A JSON number that a float holds (a larger one would be undefined to convert).
bool json_float(const json& j, float& out) {
    if (!j.is_number()) return false;
    const double d = j.get<double>();
    // Written as a negated <= so that a NaN, for which the comparison is false, is refused along
    // with values that are too large.
    if (!(std::fabs(d) <= std::numeric_limits<float>::max())) return false;
    out = static_cast<float>(d);
    return true;
}

// A JSON integer that a 64-bit signed integer holds: 18446744073709551615 is refused, not -1.
bool json_int64(const json& j, long long& out) {
    // The library stores integers above the signed maximum as unsigned, and is_number_integer is
    // true for those too, so the unsigned case has to be settled before the signed read below.
    if (j.is_number_unsigned()) {
        const auto u = j.get<unsigned long long>();
        if (u > static_cast<unsigned long long>(std::numeric_limits<long long>::max()))
            return false;
        out = static_cast<long long>(u);
        return true;
    }
    if (!j.is_number_integer()) return false;
    out = j.get<long long>();
    return true;
}

// Reads n_min to n_max numbers into out, which must have room for n_max. Entries beyond the list's
// length keep what the caller put there, which is how a colour without alpha stays opaque. On a
// bad element the earlier ones are already written, so callers pass a scratch array and copy it
// only on success.
bool read_floats(const json& j, float* out, size_t n_min, size_t n_max) {
    if (!j.is_array() || j.size() < n_min || j.size() > n_max) return false;
    for (size_t i = 0; i < j.size(); ++i)
        if (!json_float(j[i], out[i])) return false;
    return true;
}

// As in the other classes here, v must point to exactly the C++ type handled (bool in this case):
// the casts from void* are unchecked, and a field paired with the wrong ops would be read or
// written as foreign memory.
class BoolOps final : public TypeOps {
  public:
    Kind kind() const override { return Kind::boolean; }
    std::string type_name() const override { return "boolean"; }
    void load(const json& j, void* v, const LoadContext& ctx) const override {
        if (!j.is_boolean()) return ctx.error("expected a boolean, found " + json_kind(j));
        *static_cast<bool*>(v) = j.get<bool>();
    }
    std::string to_text(const void* v) const override {
        return *static_cast<const bool*>(v) ? "true" : "false";
    }
    Value read(const void* v) const override {
        return Value::boolean(*static_cast<const bool*>(v));
    }
    // More lenient than load, which takes JSON booleans only: the integers 0 and 1 are accepted as
    // well. Another integer, such as 2, is refused instead of counting as true, and the field
    // keeps its value.
    bool assign(void* v, const Value& x) const override {
        if (x.kind == Value::Kind::boolean) {
            *static_cast<bool*>(v) = x.b;
            return true;
        }
        if (x.kind == Value::Kind::integer && (x.i == 0 || x.i == 1)) {
            *static_cast<bool*>(v) = x.i == 1;
            return true;
        }
        return false;
    }
};

class IntOps final : public TypeOps {
  public:
    Kind kind() const override { return Kind::integer; }
    std::string type_name() const override { return "integer"; }
    void load(const json& j, void* v, const LoadContext& ctx) const override {
        // A JSON 3.0 is stored as a floating-point number, so it is refused here although its
        // value is whole.
        if (!j.is_number_integer()) return ctx.error("expected an integer, found " + json_kind(j));
        long long x = 0;
        // json_int64 runs first because x is only meaningful once it succeeds. 3000000000 passes
        // it but exceeds 2147483647, so the range test refuses it before the narrowing cast could
        // change its value.
        if (!json_int64(j, x) || x < std::numeric_limits<std::int32_t>::min() ||
            x > std::numeric_limits<std::int32_t>::max())
            return ctx.error("integer " + j.dump() + " is out of the 32-bit range");
        *static_cast<std::int32_t*>(v) = static_cast<std::int32_t>(x);
    }
    std::string to_text(const void* v) const override {
        return std::to_string(*static_cast<const std::int32_t*>(v));
    }
    Value read(const void* v) const override {
        return Value::integer(*static_cast<const std::int32_t*>(v));
    }
    bool assign(void* v, const Value& x) const override {
        if (x.kind != Value::Kind::integer) return false;
        if (x.i < std::numeric_limits<std::int32_t>::min() ||
            x.i > std::numeric_limits<std::int32_t>::max())
            return false;
        *static_cast<std::int32_t*>(v) = static_cast<std::int32_t>(x.i);
        return true;
    }
};

class FloatOps final : public TypeOps {
  public:
    Kind kind() const override { return Kind::number; }
    std::string type_name() const override { return "float"; }
    void load(const json& j, void* v, const LoadContext& ctx) const override {
        if (!j.is_number()) return ctx.error("expected a number, found " + json_kind(j));
        // json_float writes its output only after its checks pass, so handing it the field
        // directly leaves the old value in place on failure.
        if (!json_float(j, *static_cast<float*>(v)))
            return ctx.error("number " + j.dump() + " is out of the float range");
    }
    std::string to_text(const void* v) const override {
        return number_text(*static_cast<const float*>(v));
    }
    Value read(const void* v) const override {
        return Value::number(*static_cast<const float*>(v));
    }
    bool assign(void* v, const Value& x) const override {
        if (!x.is_numeric()) return false;
        const double d = x.as_double();
        // Only finite values are limited, since converting a double beyond the float range is
        // undefined. Infinities and NaN have float counterparts and pass through; 1e39 is refused.
        if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max()) return false;
        *static_cast<float*>(v) = static_cast<float>(d);
        return true;
    }
};

class TextOps final : public TypeOps {
  public:
    Kind kind() const override { return Kind::text; }
    std::string type_name() const override { return "text"; }
    void load(const json& j, void* v, const LoadContext& ctx) const override {
        if (!j.is_string()) return ctx.error("expected a text, found " + json_kind(j));
        *static_cast<std::string*>(v) = j.get<std::string>();
    }
    std::string to_text(const void* v) const override {
        return *static_cast<const std::string*>(v);
    }
    bool assign(void* v, const Value& x) const override {
        if (x.kind != Value::Kind::text) return false;
        *static_cast<std::string*>(v) = x.s;
        return true;
    }
};

class Vec3Ops final : public TypeOps {
  public:
    Kind kind() const override { return Kind::vec3; }
    std::string type_name() const override { return "vector [x, y, z]"; }
    void load(const json& j, void* v, const LoadContext& ctx) const override {
        float f[3] = {0, 0, 0};
        // Exactly three numbers are needed. They go to a scratch array first, so [1, 2, "x"]
        // reports an error without half changing the vector.
        if (!read_floats(j, f, 3, 3)) return ctx.error("expected [x, y, z], found " + json_kind(j));
        *static_cast<Vec3*>(v) = {f[0], f[1], f[2]};
    }
    std::string to_text(const void* v) const override {
        auto& p = *static_cast<const Vec3*>(v);
        return number_text(p.x) + " " + number_text(p.y) + " " + number_text(p.z);
    }
    // Takes text in the form to_text writes, such as "1 2 3". Parsing into a local means that "1
    // 2", where sscanf converts only two numbers, returns false with the field untouched.
    bool assign(void* v, const Value& x) const override {
        if (x.kind != Value::Kind::text) return false;
        Vec3 p;
        if (std::sscanf(x.s.c_str(), "%f %f %f", &p.x, &p.y, &p.z) != 3) return false;
        *static_cast<Vec3*>(v) = p;
        return true;
    }
};

class ColorOps final : public TypeOps {
  public:
    Kind kind() const override { return Kind::color; }
    std::string type_name() const override { return "colour [r, g, b(, a)] or \"#rrggbb(aa)\""; }
    void load(const json& j, void* v, const LoadContext& ctx) const override {
        Color c;
        // Starts at 1 so that a three-element list gets full alpha; read_floats overwrites only
        // the elements present.
        float f[4] = {1, 1, 1, 1};
        if (j.is_string()) {
            auto s = j.get<std::string>();
            unsigned r = 0, g = 0, b = 0, a = 255;
            // The length decides which form is parsed, and checking it first also guarantees that
            // s[0] exists.
            bool ok = s.size() == 7 || s.size() == 9;
            ok = ok && s[0] == '#';
            if (ok && s.size() == 7) ok = std::sscanf(s.c_str() + 1, "%2x%2x%2x", &r, &g, &b) == 3;
            if (ok && s.size() == 9)
                ok = std::sscanf(s.c_str() + 1, "%2x%2x%2x%2x", &r, &g, &b, &a) == 4;
            if (!ok) return ctx.error("bad colour \"" + s + "\"");
            // Hex bytes are scaled to 0..1: "#ff8000" gives 255, 128, 0 and the default alpha 255,
            // so 1, about 0.502, 0 and 1. List elements are stored as given, without this
            // division.
            c = {r / 255.f, g / 255.f, b / 255.f, a / 255.f};
        } else if (read_floats(j, f, 3, 4)) {
            c = {f[0], f[1], f[2], f[3]};
        } else {
            return ctx.error("expected a colour, found " + json_kind(j));
        }
        *static_cast<Color*>(v) = c;
    }
    std::string to_text(const void* v) const override {
        auto& c = *static_cast<const Color*>(v);
        return number_text(c.r) + " " + number_text(c.g) + " " + number_text(c.b) + " " +
               number_text(c.a);
    }
};

// Handles ObjRef fields, which are weak: the reference does not keep its object alive, and once
// the object is destroyed to_text gives "none" and object gives nullptr.
class ObjectRefOps final : public TypeOps {
  public:
    Kind kind() const override { return Kind::object_ref; }
    std::string type_name() const override { return "object reference"; }
    void load(const json& j, void* v, const LoadContext& ctx) const override {
        auto& ref = *static_cast<ObjRef*>(v);
        if (j.is_null()) {
            ref = nullptr;
            return;
        }
        // Both this error and the failed lookup below return before ref is touched, so a bad path
        // keeps the earlier reference, whereas an explicit null clears it.
        if (!j.is_string()) return ctx.error("expected an object path, found " + json_kind(j));
        Object* o = ctx.resolve(j.get<std::string>());
        if (!o) return ctx.error("no object at \"" + j.get<std::string>() + "\"");
        ref = ObjRef(o);
    }
    std::string to_text(const void* v) const override {
        Object* o = static_cast<const ObjRef*>(v)->get();
        return o ? o->path() : "none";
    }
    Value read(const void* v) const override {
        return Value::object(*static_cast<const ObjRef*>(v));
    }
    bool assign(void* v, const Value& x) const override {
        if (x.kind == Value::Kind::none) {
            *static_cast<ObjRef*>(v) = nullptr;
            return true;
        }
        // The reference is copied as it is, even if its target is already gone; the assignment
        // still counts as successful. The component case below differs, because it has to reach
        // through a live component to find its object.
        if (x.kind == Value::Kind::object) {
            *static_cast<ObjRef*>(v) = x.o;
            return true;
        }
        if (x.kind == Value::Kind::component && x.c) {
            *static_cast<ObjRef*>(v) = ObjRef(&x.c.get()->object());
            return true;
        }
        return false;
    }
    Object* object(const void* v) const override { return static_cast<const ObjRef*>(v)->get(); }
};

class TemplateRefOps final : public TypeOps {
  public:
    Kind kind() const override { return Kind::template_ref; }
    std::string type_name() const override { return "template name"; }
    void load(const json& j, void* v, const LoadContext& ctx) const override {
        auto& ref = *static_cast<TemplateRef*>(v);
        if (j.is_null()) {
            ref = {};
            return;
        }
        if (!j.is_string()) return ctx.error("expected a template name, found " + json_kind(j));
        ref.name = j.get<std::string>();
        // The name is already stored by now, so an unknown template is reported but its name stays
        // in the field. The check is skipped when the context supplies no template_exists, and
        // assign never makes it.
        if (ctx.template_exists && !ctx.template_exists(ref.name))
            ctx.error("no template named \"" + ref.name + "\"");
    }
    std::string to_text(const void* v) const override {
        auto& t = *static_cast<const TemplateRef*>(v);
        return t.name.empty() ? "none" : t.name;
    }
    bool assign(void* v, const Value& x) const override {
        if (x.kind == Value::Kind::none) {
            *static_cast<TemplateRef*>(v) = {};
            return true;
        }
        if (x.kind != Value::Kind::text) return false;
        static_cast<TemplateRef*>(v)->name = x.s;
        return true;
    }
};

// A binding names an object, a component class on it, an operation and an optional argument. load
// checks these against the registry and the target, so that mistakes show up at load time and not
// first when invoke_binding runs.
class BindingOps final : public TypeOps {
  public:
    Kind kind() const override { return Kind::binding; }
    std::string type_name() const override { return "binding {target, class, op, arg}"; }
    // Errors of shape return at once, because the later steps need the three texts. After that,
    // problems are mostly reported without stopping, so one load can list several; the binding may
    // then be partly filled in.
    void load(const json& j, void* v, const LoadContext& ctx) const override {
        auto& b = *static_cast<Binding*>(v);
        if (!j.is_object() || !j.contains("target") || !j.contains("class") || !j.contains("op"))
            return ctx.error("a binding needs \"target\", \"class\" and \"op\"");
        // A misspelt key such as "args" would otherwise be ignored and the operation would seem to
        // have no argument.
        for (auto& [key, _] : j.items())
            if (key != "target" && key != "class" && key != "op" && key != "arg")
                ctx.error("unknown binding entry \"" + key + "\"");
        if (!j["target"].is_string() || !j["class"].is_string() || !j["op"].is_string())
            return ctx.error("binding target, class and op must be texts");
        std::string target = j["target"].get<std::string>();
        b.class_name = j["class"].get<std::string>();
        b.op = j["op"].get<std::string>();
        Object* o = ctx.resolve(target);
        if (!o) ctx.error("binding target: no object at \"" + target + "\"");
        b.target = ObjRef(o);
        // Clears an argument left from an earlier load. It also stands when "arg" is absent, null
        // or refused below.
        b.arg = Value::none();
        if (j.contains("arg")) {
            // The order of the tests picks the kind: 3 becomes an integer and 3.0 a number, since
            // is_number is true for both. An integer beyond 64 bits signed is reported and not
            // turned into a number.
            const json& a = j["arg"];
            long long whole = 0;
            if (a.is_number_integer() && !json_int64(a, whole))
                ctx.error("binding argument " + a.dump() + " is out of the integer range");
            else if (a.is_number_integer())
                b.arg = Value::integer(whole);
            else if (a.is_number())
                b.arg = Value::number(a.get<double>());
            else if (a.is_string())
                b.arg = Value::text(a.get<std::string>());
            else if (a.is_object() && a.contains("object") && a["object"].is_string()) {
                Object* ao = ctx.resolve(a["object"].get<std::string>());
                if (!ao) ctx.error("binding argument: no object at \"" + a["object"].dump() + "\"");
                b.arg = Value::object(ObjRef(ao));
            } else if (!a.is_null()) {
                ctx.error(
                    "a binding argument is an integer, a number, a text or {\"object\": path}");
            }
        }
        // With no registry in the context the lookup yields null, so the binding is reported as
        // having an unknown class.
        const ClassInfo* info = ctx.registry ? ctx.registry->find(b.class_name) : nullptr;
        if (!info) return ctx.error("binding: unknown class \"" + b.class_name + "\"");
        if (o && !o->get_component(b.class_name))
            ctx.error("binding: " + o->path() + " has no " + b.class_name);
        const OpInfo* op = info->find_op(b.op);
        if (!op)
            return ctx.error("binding: " + b.class_name + " has no operation \"" + b.op + "\"");
        // The same test that invoke_op makes before a call, so an argument refused here would also
        // be refused there if the operation is the same.
        if (!arg_fits(op->param, b.arg))
            ctx.error("binding: " + b.class_name + "." + b.op + " takes " +
                      arg_kind_name(op->param) + ", given " + kind_name(b.arg.kind));
    }
    std::string to_text(const void* v) const override {
        auto& b = *static_cast<const Binding*>(v);
        Object* o = b.target.get();
        std::string out = (o ? o->path() : std::string("none")) + " " + b.class_name + "." + b.op;
        if (b.arg.kind != Value::Kind::none) out += "(" + b.arg.to_text() + ")";
        return out;
    }
};

}  // namespace

// --- Enums ------------------------------------------------------------------------------------

const EnumOpsBase::Entry* EnumOpsBase::by_name(const std::string& name) const {
    for (const Entry& e : entries_)
        if (name == e.name) return &e;
    return nullptr;
}

// fits is asked first, so any_number_ lifts only the need for a matching entry; a value that fits
// refuses stays refused.
bool EnumOpsBase::allowed(long long v) const {
    if (!fits(v)) return false;
    if (any_number_) return true;
    for (const Entry& e : entries_)
        if (e.value == v) return true;
    return false;
}

// Joins the names for error messages. With three entries the last separator is chosen when i + 1
// is 3, giving "a, b or c"; a single entry gets none.
std::string EnumOpsBase::choices() const {
    std::string out;
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (i) out += i + 1 == entries_.size() ? " or " : ", ";
        out += entries_[i].name;
    }
    return out;
}

void EnumOpsBase::load(const json& data, void* value, const LoadContext& ctx) const {
    if (data.is_string()) {
        if (const Entry* e = by_name(data.get<std::string>()))
            set(value, e->value);
        else
            ctx.error("unknown value \"" + data.get<std::string>() + "\" (" + choices() + ")");
        return;
    }
    // A number in JSON is taken only when any_number_ is set, even if it equals an entry's value.
    // assign is wider: it accepts an integer that matches an entry in either case.
    if (any_number_ && data.is_number_integer() && allowed(data.get<long long>())) {
        set(value, data.get<long long>());
        return;
    }
    ctx.error("expected " + choices() + (any_number_ ? " or a number" : ""));
}

// When two entries share a value, the earlier one gives the name. A value without an entry is
// shown as its number.
std::string EnumOpsBase::to_text(const void* value) const {
    const long long v = get(value);
    for (const Entry& e : entries_)
        if (e.value == v) return e.name;
    return std::to_string(v);
}

bool EnumOpsBase::assign(void* value, const Value& v) const {
    if (v.kind == Value::Kind::text) {
        const Entry* e = by_name(v.s);
        if (!e) return false;
        set(value, e->value);
        return true;
    }
    if (v.kind != Value::Kind::integer || !allowed(v.i)) return false;
    set(value, v.i);
    return true;
}

// Each of these accessors returns one shared object, built on first use, so it can be called while
// other files' statics are still being initialised. Callers must not delete the pointer.
const TypeOps* bool_ops() {
    static BoolOps ops;
    return &ops;
}
const TypeOps* int_ops() {
    static IntOps ops;
    return &ops;
}
const TypeOps* float_ops() {
    static FloatOps ops;
    return &ops;
}
const TypeOps* text_ops() {
    static TextOps ops;
    return &ops;
}
const TypeOps* vec3_ops() {
    static Vec3Ops ops;
    return &ops;
}
const TypeOps* color_ops() {
    static ColorOps ops;
    return &ops;
}
const TypeOps* object_ref_ops() {
    static ObjectRefOps ops;
    return &ops;
}
const TypeOps* template_ref_ops() {
    static TemplateRefOps ops;
    return &ops;
}
const TypeOps* binding_ops() {
    static BindingOps ops;
    return &ops;
}

// --- Component references ------------------------------------------------------------------

void ComponentRefOpsBase::load(const json& j, void* v, const LoadContext& ctx) const {
    if (j.is_null()) {
        store(v, nullptr);
        return;
    }
    if (!j.is_string())
        return ctx.error("expected \"path\" or \"path:Class\", found " + json_kind(j));
    std::string text = j.get<std::string>();
    std::string path = text, cls;
    // Splits at the last colon: "/Hall/Door:Hinge" gives path "/Hall/Door" and class "Hinge", and
    // an object name may contain a colon if a class follows it. Without a colon cls stays empty
    // and pick is left to choose.
    if (auto colon = text.rfind(':'); colon != std::string::npos) {
        path = text.substr(0, colon);
        cls = text.substr(colon + 1);
        if (ctx.registry && !ctx.registry->find(cls))
            return ctx.error("unknown class \"" + cls + "\" in \"" + text + "\"");
    }
    Object* o = ctx.resolve(path);
    if (!o) return ctx.error("no object at \"" + path + "\"");
    Component* c = pick(*o, cls);
    if (!c) return ctx.error(o->path() + " has no component that fits " + type_name());
    store(v, c);
}

std::string ComponentRefOpsBase::to_text(const void* v) const {
    Component* c = component(v);
    return c ? c->object().path() + ":" + std::string(c->class_name()) : "none";
}

Value ComponentRefOpsBase::read(const void* v) const {
    return Value::component(WeakRef<Component>(component(v)));
}

bool ComponentRefOpsBase::assign(void* v, const Value& x) const {
    if (x.kind == Value::Kind::none) {
        store(v, nullptr);
        return true;
    }
    Component* c = nullptr;
    if (x.kind == Value::Kind::component) {
        // A component value whose target has been destroyed is refused and the field keeps its
        // value; only a value of kind none clears it.
        Component* given = x.c.get();
        if (!given) return false;
        c = pick(given->object(), given->class_name());
        // pick works from the class name and may come back with a different component of that
        // object, or none. Storing that one would silently refer to something the caller did not
        // give, so only the identical component is accepted.
        if (c != given) c = nullptr;
    } else if (x.kind == Value::Kind::object && x.o) {
        c = pick(*x.o.get(), "");
    }
    if (!c) return false;
    store(v, c);
    return true;
}

Object* ComponentRefOpsBase::object(const void* v) const {
    Component* c = component(v);
    return c ? &c->object() : nullptr;
}

// --- Lists and records ---------------------------------------------------------------------

void load_list(const json& data, const LoadContext& ctx, const TypeOps* element,
               const std::function<void(size_t)>& resize, const std::function<void*(size_t)>& at) {
    if (!data.is_array()) return ctx.error("expected a list, found " + json_kind(data));
    // The list takes its final size once, before element addresses are requested, since a later
    // resize could move the elements. A bad element still keeps its slot, so indices match the
    // data.
    resize(data.size());
    for (size_t i = 0; i < data.size(); ++i) {
        // The copy changes only the field name, for example "doors" to "doors[2]"; errors still
        // land in the same list.
        LoadContext item = ctx;
        item.field = ctx.field + "[" + std::to_string(i) + "]";
        element->load(data[i], at(i), item);
    }
}

// Only fields named in the JSON are written; the others keep their values. An unknown key is
// reported and skipped, and the remaining fields are still loaded.
void RecordOpsBase::load(const json& j, void* v, const LoadContext& ctx) const {
    if (!j.is_object()) return ctx.error("expected " + info_.name + " as {field: value}");
    for (auto& [key, value] : j.items()) {
        const FieldInfo* f = info_.find(key);
        LoadContext sub = ctx;
        sub.field = ctx.field + "." + key;
        if (!f) {
            sub.error("unknown field \"" + key + "\" of " + info_.name);
            continue;
        }
        f->type->load(value, f->access(v), sub);
    }
}

std::string RecordOpsBase::to_text(const void* v) const {
    std::string out = "{";
    bool first = true;
    for (auto& f : info_.fields) {
        if (!first) out += ", ";
        first = false;
        // access takes a non-const pointer, hence the cast; the field is only read here.
        out += f.name + ": " + f.type->to_text(f.access(const_cast<void*>(v)));
    }
    return out + "}";
}

const FieldInfo* RecordInfo::find(std::string_view field) const {
    for (auto& f : fields)
        if (f.name == field) return &f;
    return nullptr;
}

// --- Classes, operations, registry ---------------------------------------------------------

const char* arg_kind_name(ArgKind kind) {
    switch (kind) {
        case ArgKind::none:
            return "no argument";
        case ArgKind::integer:
            return "an integer";
        case ArgKind::number:
            return "a float";
        case ArgKind::text:
            return "a text";
        case ArgKind::object:
            return "an object";
    }
    return "?";
}

// Values hold 64-bit integers but an operation's integer parameter is limited to int, so
// 3000000000 does not fit. An object parameter also accepts none, which lets a binding without
// "arg" call such an operation.
bool arg_fits(ArgKind param, const Value& v) {
    switch (param) {
        case ArgKind::none:
            return v.kind == Value::Kind::none;
        case ArgKind::integer:
            return v.kind == Value::Kind::integer && v.i >= std::numeric_limits<int>::min() &&
                   v.i <= std::numeric_limits<int>::max();
        case ArgKind::number:
            return v.is_numeric();
        case ArgKind::text:
            return v.kind == Value::Kind::text;
        case ArgKind::object:
            return v.kind == Value::Kind::object || v.kind == Value::Kind::none;
    }
    return false;
}

const OpInfo* ClassInfo::find_op(std::string_view op) const {
    // The last registration wins, so a subclass can replace an operation it inherited.
    for (auto it = ops.rbegin(); it != ops.rend(); ++it)
        if (it->name == op) return &*it;
    return nullptr;
}

const StaticField* ClassInfo::find_static(std::string_view field) const {
    for (auto& s : statics)
        if (s.name == field) return &s;
    return nullptr;
}

// Looks for a class-wide component reference under either spelling. A static of another kind is
// passed over, but the first component reference found decides the result, even if it is currently
// empty.
Component* ClassInfo::published_instance() const {
    for (const char* slot : {"instance", "Instance"})
        if (const StaticField* s = find_static(slot))
            if (s->type->kind() == Kind::component_ref) return s->type->component(s->value);
    return nullptr;
}

// Built on the first call, so code running during static initialisation can already use it.
Registry& Registry::global() {
    static Registry registry;
    return registry;
}

const ClassInfo* Registry::find(std::string_view name) const {
    auto it = classes_.find(name);
    return it == classes_.end() ? nullptr : it->second.get();
}

const ClassInfo* Registry::find(std::type_index type) const {
    auto it = by_type_.find(type);
    return it == by_type_.end() ? nullptr : it->second;
}

// Class-wide values belong to no object and so outlive them. A static without a reset function is
// left as it is.
void Registry::reset_class_wide_values() const {
    for (auto& [name, info] : classes_)
        for (auto& s : info->statics)
            if (s.reset) s.reset();
}

std::unique_ptr<Component> Registry::make(std::string_view name) const {
    const ClassInfo* info = find(name);
    if (!info) return nullptr;
    auto c = info->make();
    return c;
}

// Looks up the operation in the component's own class info. The argument must be checked before
// call, which gives no result back: true means that the operation was called, not that it achieved
// anything.
bool invoke_op(Component& component, std::string_view op, const Value& arg) {
    const ClassInfo* info = component.class_info();
    const OpInfo* o = info ? info->find_op(op) : nullptr;
    if (!o) {
        logging::warn(component.object().path(), ":", component.class_name(), " has no operation '",
                      op, "'");
        return false;
    }
    if (!arg_fits(o->param, arg)) {
        logging::warn(component.class_name(), ".", op, " takes ", arg_kind_name(o->param),
                      ", given ", kind_name(arg.kind));
        return false;
    }
    o->call(&component, arg);
    return true;
}

bool invoke_binding(const Binding& binding) {
    Object* target = binding.target.get();
    if (!target) {
        logging::warn("binding ", binding.class_name, ".", binding.op, ": target is gone");
        return false;
    }
    // A binding keeps the object and a class name, not the component, so the component is looked
    // up at each call and may have been removed since loading.
    Component* c = target->get_component(binding.class_name);
    if (!c) {
        logging::warn("binding: ", target->path(), " has no ", binding.class_name);
        return false;
    }
    return invoke_op(*c, binding.op, binding.arg);
}

// Without an error list the message is dropped. Otherwise it is filed under the owner's path, or
// "/" without an owner, and prefixed with the field, as in "doors[2]: expected an integer, found a
// text".
void LoadContext::error(const std::string& message) const {
    if (!errors) return;
    errors->push_back({file, owner ? owner->path() : std::string("/"),
                       field.empty() ? message : field + ": " + message});
}

// An absolute path starts at a named root: "/Hall/Door/Hinge" finds root "Hall" and asks it for
// "Door/Hinge", while "/Hall" returns the root itself. Other paths start at the owner. An empty
// path or a missing step gives nullptr.
Object* LoadContext::resolve(std::string_view path) const {
    if (path.empty()) return nullptr;
    if (path.front() == '/') {
        path.remove_prefix(1);
        size_t slash = path.find('/');
        Object* r = find_root ? find_root(path.substr(0, slash)) : nullptr;
        if (!r || slash == std::string_view::npos) return r;
        return r->find_path(path.substr(slash + 1));
    }
    // Relative: from the owner; ".." above a root reaches the scene's roots.
    Object* at = owner;
    // Marks the level above the roots, where at is null because no object stands there, not
    // because a lookup failed. For an owner that is the root "Hall", "../Yard" sets this at ".."
    // and then finds "Yard" with find_root.
    bool at_roots = false;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        if (part == "..") {
            // Nothing lies above the roots, so a second step up fails.
            if (at_roots) return nullptr;
            at = at ? at->parent() : nullptr;
            at_roots = at == nullptr;
        } else if (part != "." && !part.empty()) {
            // Reached only for real names; "." and the empty parts in "a//b" leave the position
            // unchanged.
            at = at_roots ? (find_root ? find_root(part) : nullptr)
                          : (at ? at->find_child(part) : nullptr);
            at_roots = false;
            if (!at) return nullptr;
        }
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    // A path that stops above the roots, such as ".." from a root, names no object.
    if (at_roots) return nullptr;
    return at;
}

}  // namespace engine
