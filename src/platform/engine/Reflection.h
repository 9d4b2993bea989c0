#pragma once
// Reflection: every component class is registered under its exact name with its scene-data
// fields, its class-wide values and its operations (at most one argument: integer, float, text or
// object). Scene files, button bindings, operations scheduled by name, "ask the main camera
// object to run Click" and the automation scripts all go through it.
//
//   void Loading::reflect(engine::ClassBuilder<Loading>& c) {
//       c.field("fill_bar", &Loading::fill_bar)
//        .field("scen_index", &Loading::scen_index)
//        .op("load_scen", &Loading::load_scen);
//   }
//   ... engine::Registry::global().add<Loading>("Loading");
//
// Plain data records (a bus's figures, say) reflect through a static
// `reflect(engine::RecordBuilder<R>&)` and can then be fields and list elements.

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Component.h"
#include "LoadError.h"
#include "Math.h"
#include "Object.h"
#include "Ref.h"
#include "Value.h"

namespace engine {

struct ClassInfo;
struct RecordInfo;
class Registry;

// A reference to an object template under content/templates, by name.
struct TemplateRef {
    std::string name;
    bool empty() const { return name.empty(); }
    bool operator==(const TemplateRef&) const = default;
};

// What a button (or an animation event) calls: an operation by name on a component of the
// target object, with an optional argument.
struct Binding {
    ObjRef target;
    std::string class_name;
    std::string op;
    Value arg;
};

// What field loading needs: where the data came from, how to find objects it names, where to put
// errors. Paths starting with '/' start at the scene's (or template's) roots; other paths start at
// the object that carries the field ("." itself, ".." its parent).
struct LoadContext {
    const Registry* registry = nullptr;
    std::function<Object*(std::string_view)> find_root;
    std::function<bool(const std::string&)> template_exists;
    Object* owner = nullptr;
    std::string file;
    std::string field;  // "Class.field[2].sub", for messages
    std::vector<LoadError>* errors = nullptr;

    void error(const std::string& message) const;
    Object* resolve(std::string_view path) const;
};

enum class Kind {
    boolean,
    integer,
    number,
    text,
    vec3,
    color,
    object_ref,
    component_ref,
    template_ref,
    binding,
    list,
    record
};

// Operations on one C++ value type, reached through a void pointer to a value of that type.
class TypeOps {
  public:
    virtual ~TypeOps() = default;
    virtual Kind kind() const = 0;
    virtual std::string type_name() const = 0;
    virtual void load(const nlohmann::json& data, void* value, const LoadContext& ctx) const = 0;
    virtual std::string to_text(const void* value) const = 0;
    // The value as a dynamic value (lists and records give their text).
    virtual Value read(const void* value) const { return Value::text(to_text(value)); }
    // Writes a dynamic value; false (and the value untouched) when its kind does not fit.
    virtual bool assign(void* /*value*/, const Value& /*v*/) const { return false; }

    // Lists.
    virtual const TypeOps* element() const { return nullptr; }
    virtual size_t size(const void* /*value*/) const { return 0; }
    virtual void* at(void* /*value*/, size_t /*index*/) const { return nullptr; }
    // Records.
    virtual const RecordInfo* record() const { return nullptr; }
    // References.
    virtual Object* object(const void* /*value*/) const { return nullptr; }
    virtual Component* component(const void* /*value*/) const { return nullptr; }
};

struct FieldInfo {
    std::string name;
    const TypeOps* type = nullptr;
    // From the owner (a Component* for class fields, the record for record fields) to the value.
    std::function<void*(void*)> access;
};

struct RecordInfo {
    std::string name;
    std::vector<FieldInfo> fields;
    const FieldInfo* find(std::string_view field) const;
};

enum class ArgKind { none, integer, number, text, object };
const char* arg_kind_name(ArgKind kind);
// Whether a value may be passed where the operation takes `param` (an integer may go where a
// float is taken; an empty reference where an object is).
bool arg_fits(ArgKind param, const Value& v);

struct OpInfo {
    std::string name;
    ArgKind param = ArgKind::none;
    bool class_wide = false;
    std::function<void(Component*, const Value&)> call;
};

struct StaticField {
    std::string name;
    const TypeOps* type = nullptr;
    void* value = nullptr;
    // Puts the value back to what it was when the class was registered (its start value).
    std::function<void()> reset;
};

struct ClassInfo {
    std::string name;
    std::type_index cpp_type = typeid(void);
    std::function<std::unique_ptr<Component>()> make;
    std::function<bool(const Component*)> is_a;
    RecordInfo fields;
    std::vector<StaticField> statics;
    std::vector<OpInfo> ops;
    // Whether the class has its own per-frame or physics step; the engine only visits those.
    bool has_frame_step = true;
    bool has_physics_step = true;

    const OpInfo* find_op(std::string_view op) const;
    const StaticField* find_static(std::string_view field) const;
    // The published instance slot ("instance" or "Instance"), if the class has one.
    Component* published_instance() const;
};

class Registry {
  public:
    static Registry& global();

    template <typename T>
    ClassInfo& add(const std::string& name);
    const ClassInfo* find(std::string_view name) const;
    const ClassInfo* find(std::type_index type) const;
    template <typename T>
    const ClassInfo* find() const {
        return find(std::type_index(typeid(T)));
    }
    std::unique_ptr<Component> make(std::string_view name) const;
    // Every class-wide value back to its start value: a new engine starts from the same state
    // as the first one of the process.
    void reset_class_wide_values() const;
    const std::map<std::string, std::unique_ptr<ClassInfo>, std::less<>>& classes() const {
        return classes_;
    }

  private:
    std::map<std::string, std::unique_ptr<ClassInfo>, std::less<>> classes_;
    std::map<std::type_index, ClassInfo*> by_type_;
};

// Runs a binding; false (with a log line) when its target, class or operation is missing or the
// argument does not fit.
bool invoke_binding(const Binding& binding);
// Runs an operation by name on one component; false when it has no such operation or the
// argument does not fit.
bool invoke_op(Component& component, std::string_view op, const Value& arg = Value::none());

// --- Type operations for each C++ field type -------------------------------------------------

template <typename T, typename = void>
struct TypeOf;

template <typename T>
const TypeOps* type_of() {
    return TypeOf<T>::get();
}

const TypeOps* bool_ops();
const TypeOps* int_ops();
const TypeOps* float_ops();
const TypeOps* text_ops();
const TypeOps* vec3_ops();
const TypeOps* color_ops();
const TypeOps* object_ref_ops();
const TypeOps* template_ref_ops();
const TypeOps* binding_ops();

template <>
struct TypeOf<bool> {
    static const TypeOps* get() { return bool_ops(); }
};
template <>
struct TypeOf<std::int32_t> {
    static const TypeOps* get() { return int_ops(); }
};
template <>
struct TypeOf<float> {
    static const TypeOps* get() { return float_ops(); }
};
template <>
struct TypeOf<std::string> {
    static const TypeOps* get() { return text_ops(); }
};
template <>
struct TypeOf<Vec3> {
    static const TypeOps* get() { return vec3_ops(); }
};
template <>
struct TypeOf<Color> {
    static const TypeOps* get() { return color_ops(); }
};
template <>
struct TypeOf<ObjRef> {
    static const TypeOps* get() { return object_ref_ops(); }
};
template <>
struct TypeOf<TemplateRef> {
    static const TypeOps* get() { return template_ref_ops(); }
};
template <>
struct TypeOf<Binding> {
    static const TypeOps* get() { return binding_ops(); }
};

// Component references: "path" (the first component of the field's class on that object) or
// "path:Class".
class ComponentRefOpsBase : public TypeOps {
  public:
    Kind kind() const override { return Kind::component_ref; }
    void load(const nlohmann::json& data, void* value, const LoadContext& ctx) const override;
    std::string to_text(const void* value) const override;
    Value read(const void* value) const override;
    bool assign(void* value, const Value& v) const override;
    Object* object(const void* value) const override;

  protected:
    virtual Component* pick(Object& object, std::string_view class_name) const = 0;
    virtual void store(void* value, Component* c) const = 0;
};

template <typename T>
class ComponentRefOps final : public ComponentRefOpsBase {
  public:
    std::string type_name() const override {
        const ClassInfo* info = Registry::global().find<T>();
        return "reference to " + (info ? info->name : std::string("component"));
    }
    Component* component(const void* value) const override {
        return static_cast<const WeakRef<T>*>(value)->get();
    }

  protected:
    Component* pick(Object& object, std::string_view class_name) const override {
        if (class_name.empty()) return object.get_component<T>();
        return dynamic_cast<T*>(object.get_component(class_name));
    }
    void store(void* value, Component* c) const override {
        *static_cast<WeakRef<T>*>(value) = WeakRef<T>(dynamic_cast<T*>(c));
    }
};

template <typename T>
struct TypeOf<WeakRef<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
    static const TypeOps* get() {
        static ComponentRefOps<T> ops;
        return &ops;
    }
};

// Lists: a JSON array.
template <typename E>
class ListOps final : public TypeOps {
    static_assert(!std::is_same_v<E, bool>, "lists of flags are lists of records or integers");

  public:
    Kind kind() const override { return Kind::list; }
    std::string type_name() const override { return "list of " + element()->type_name(); }
    const TypeOps* element() const override { return type_of<E>(); }
    void load(const nlohmann::json& data, void* value, const LoadContext& ctx) const override;
    std::string to_text(const void* value) const override {
        auto& v = *static_cast<const std::vector<E>*>(value);
        std::string out = "[";
        for (size_t i = 0; i < v.size(); ++i) {
            if (i) out += ", ";
            out += element()->to_text(&v[i]);
        }
        return out + "]";
    }
    size_t size(const void* value) const override {
        return static_cast<const std::vector<E>*>(value)->size();
    }
    void* at(void* value, size_t index) const override {
        auto& v = *static_cast<std::vector<E>*>(value);
        return index < v.size() ? &v[index] : nullptr;
    }
};

// Shared by every list type, so the JSON parser stays out of this header.
void load_list(const nlohmann::json& data, const LoadContext& ctx, const TypeOps* element,
               const std::function<void(size_t)>& resize, const std::function<void*(size_t)>& at);

template <typename E>
void ListOps<E>::load(const nlohmann::json& data, void* value, const LoadContext& ctx) const {
    auto& v = *static_cast<std::vector<E>*>(value);
    load_list(
        data, ctx, element(), [&v](size_t n) { v.assign(n, E{}); },
        [&v](size_t i) -> void* { return &v[i]; });
}

template <typename E>
struct TypeOf<std::vector<E>> {
    static const TypeOps* get() {
        static ListOps<E> ops;
        return &ops;
    }
};

// Enum fields. A type is named once, next to its declaration:
//
//   template <> struct engine::EnumNames<Material> {
//       static constexpr const char* type = "Material";
//       static constexpr EnumName<Material> names[] = {{Material::matte, "matte"}, ...};
//       static constexpr bool any_number = false;  // true: numbers without a name are kept too
//   };
//
// Scene data gives a value by its name (or, where any number is allowed, by its number); scripts
// read it as its number and see its name as text, and may set it by either.
template <typename E>
struct EnumName {
    E value;
    const char* name;
};
template <typename E>
struct EnumNames;

class EnumOpsBase : public TypeOps {
  public:
    struct Entry {
        long long value;
        const char* name;
    };
    Kind kind() const override { return Kind::integer; }
    std::string type_name() const override { return type_; }
    void load(const nlohmann::json& data, void* value, const LoadContext& ctx) const override;
    std::string to_text(const void* value) const override;
    Value read(const void* value) const override { return Value::integer(get(value)); }
    bool assign(void* value, const Value& v) const override;

  protected:
    EnumOpsBase(std::string type, std::vector<Entry> entries, bool any_number)
        : type_(std::move(type)), entries_(std::move(entries)), any_number_(any_number) {}
    virtual long long get(const void* value) const = 0;
    virtual void set(void* value, long long v) const = 0;
    virtual bool fits(long long v) const = 0;

  private:
    const Entry* by_name(const std::string& name) const;
    bool allowed(long long v) const;
    std::string choices() const;

    std::string type_;
    std::vector<Entry> entries_;
    bool any_number_;
};

template <typename E>
class EnumOps final : public EnumOpsBase {
    using U = std::underlying_type_t<E>;
    static std::vector<Entry> entries() {
        std::vector<Entry> out;
        for (const auto& n : EnumNames<E>::names)
            out.push_back({static_cast<long long>(n.value), n.name});
        return out;
    }

  public:
    EnumOps() : EnumOpsBase(EnumNames<E>::type, entries(), EnumNames<E>::any_number) {}

  protected:
    long long get(const void* value) const override {
        return static_cast<long long>(*static_cast<const E*>(value));
    }
    void set(void* value, long long v) const override {
        *static_cast<E*>(value) = static_cast<E>(v);
    }
    bool fits(long long v) const override {
        return v >= static_cast<long long>(std::numeric_limits<U>::min()) &&
               v <= static_cast<long long>(std::numeric_limits<U>::max());
    }
};

template <typename E>
struct TypeOf<E, std::enable_if_t<std::is_enum_v<E>>> {
    static const TypeOps* get() {
        static EnumOps<E> ops;
        return &ops;
    }
};

template <typename R>
class RecordBuilder {
  public:
    explicit RecordBuilder(RecordInfo& info) : info_(info) {}
    template <typename M>
    RecordBuilder& field(const char* name, M R::*member) {
        info_.fields.push_back({name, type_of<M>(), [member](void* o) -> void* {
                                    return &(static_cast<R*>(o)->*member);
                                }});
        return *this;
    }

  private:
    RecordInfo& info_;
};

class RecordOpsBase : public TypeOps {
  public:
    Kind kind() const override { return Kind::record; }
    std::string type_name() const override { return info_.name; }
    const RecordInfo* record() const override { return &info_; }
    void load(const nlohmann::json& data, void* value, const LoadContext& ctx) const override;
    std::string to_text(const void* value) const override;

  protected:
    RecordInfo info_;
};

template <typename R>
class RecordOps final : public RecordOpsBase {
  public:
    RecordOps() {
        info_.name = R::record_name;
        RecordBuilder<R> b(info_);
        R::reflect(b);
    }
};

template <typename R>
struct TypeOf<R, std::void_t<decltype(R::record_name)>> {
    static const TypeOps* get() {
        static RecordOps<R> ops;
        return &ops;
    }
};

// A record that several lists refer to (one bus, listed by the garage and by every gameplay
// start-up). Scene data gives the record's values; loading hands them to `R::share`, which
// returns the one record all lists share, and fields are read and written through to it. A
// handle that was never loaded holds a blank record of its own, so it is never empty.
template <typename R>
class Shared {
  public:
    Shared() : record_(std::make_shared<R>()) {}
    explicit Shared(std::shared_ptr<R> record)
        : record_(record ? std::move(record) : std::make_shared<R>()) {}
    R* get() const { return record_.get(); }
    R* operator->() const { return record_.get(); }
    R& operator*() const { return *record_; }
    // Whether two handles refer to the same record.
    bool same_as(const Shared& other) const { return record_ == other.record_; }

  private:
    std::shared_ptr<R> record_;
};

template <typename R>
class SharedRecordOps final : public TypeOps {
  public:
    SharedRecordOps() {
        const RecordInfo& inner = *type_of<R>()->record();
        info_.name = inner.name;
        for (const FieldInfo& f : inner.fields)
            info_.fields.push_back({f.name, f.type, [access = f.access](void* h) -> void* {
                                        return access(static_cast<Shared<R>*>(h)->get());
                                    }});
    }
    Kind kind() const override { return Kind::record; }
    std::string type_name() const override { return info_.name; }
    const RecordInfo* record() const override { return &info_; }
    void load(const nlohmann::json& data, void* value, const LoadContext& ctx) const override {
        R loaded{};
        type_of<R>()->load(data, &loaded, ctx);
        *static_cast<Shared<R>*>(value) = Shared<R>(R::share(std::move(loaded)));
    }
    std::string to_text(const void* value) const override {
        return type_of<R>()->to_text(static_cast<const Shared<R>*>(value)->get());
    }

  private:
    RecordInfo info_;
};

template <typename R>
struct TypeOf<Shared<R>> {
    static const TypeOps* get() {
        static SharedRecordOps<R> ops;
        return &ops;
    }
};

template <typename T>
class ClassBuilder {
  public:
    explicit ClassBuilder(ClassInfo& info) : info_(info) {}

    template <typename M, typename C>
    ClassBuilder& field(const char* name, M C::*member) {
        static_assert(std::is_base_of_v<C, T>);
        info_.fields.fields.push_back({name, type_of<M>(), [member](void* o) -> void* {
                                           T* self = static_cast<T*>(static_cast<Component*>(o));
                                           return &(self->*member);
                                       }});
        return *this;
    }
    // A field reached through `get`, which may bring it up to date before it is read or written.
    template <typename M>
    ClassBuilder& field(const char* name, M& (*get)(T&)) {
        info_.fields.fields.push_back({name, type_of<M>(), [get](void* o) -> void* {
                                           return &get(
                                               *static_cast<T*>(static_cast<Component*>(o)));
                                       }});
        return *this;
    }
    // A class-wide value (one per process).
    template <typename M>
    ClassBuilder& global(const char* name, M* value) {
        info_.statics.push_back(
            {name, type_of<M>(), value, [value, start = M(*value)] { *value = start; }});
        return *this;
    }
    ClassBuilder& op(const char* name, void (T::*fn)()) {
        return add(name, ArgKind::none, [fn](Component* c, const Value&) { (cast(c)->*fn)(); });
    }
    ClassBuilder& op(const char* name, void (T::*fn)(int)) {
        return add(name, ArgKind::integer,
                   [fn](Component* c, const Value& v) { (cast(c)->*fn)(static_cast<int>(v.i)); });
    }
    ClassBuilder& op(const char* name, void (T::*fn)(float)) {
        return add(name, ArgKind::number, [fn](Component* c, const Value& v) {
            (cast(c)->*fn)(static_cast<float>(v.as_double()));
        });
    }
    ClassBuilder& op(const char* name, void (T::*fn)(const std::string&)) {
        return add(name, ArgKind::text,
                   [fn](Component* c, const Value& v) { (cast(c)->*fn)(v.s); });
    }
    ClassBuilder& op(const char* name, void (T::*fn)(Object*)) {
        return add(name, ArgKind::object,
                   [fn](Component* c, const Value& v) { (cast(c)->*fn)(v.o.get()); });
    }
    // Class-wide operations, callable without an object.
    ClassBuilder& global_op(const char* name, void (*fn)()) {
        info_.ops.push_back({name, ArgKind::none, true, [fn](Component*, const Value&) { fn(); }});
        return *this;
    }
    ClassBuilder& global_op(const char* name, void (*fn)(int)) {
        info_.ops.push_back({name, ArgKind::integer, true,
                             [fn](Component*, const Value& v) { fn(static_cast<int>(v.i)); }});
        return *this;
    }
    // Takes over the fields and operations of a registered base class.
    template <typename B>
    ClassBuilder& base() {
        static_assert(std::is_base_of_v<B, T>);
        const ClassInfo* b = Registry::global().find<B>();
        if (!b) return *this;
        for (auto& f : b->fields.fields) info_.fields.fields.push_back(f);
        for (auto& o : b->ops) info_.ops.push_back(o);
        return *this;
    }

  private:
    static T* cast(Component* c) { return static_cast<T*>(c); }
    ClassBuilder& add(const char* name, ArgKind kind,
                      std::function<void(Component*, const Value&)> fn) {
        info_.ops.push_back({name, kind, false, std::move(fn)});
        return *this;
    }
    ClassInfo& info_;
};

template <typename T>
ClassInfo& Registry::add(const std::string& name) {
    auto info = std::make_unique<ClassInfo>();
    info->name = name;
    info->fields.name = name;
    info->cpp_type = std::type_index(typeid(T));
    info->make = [] { return std::make_unique<T>(); };
    info->is_a = [](const Component* c) { return dynamic_cast<const T*>(c) != nullptr; };
    // A class that does not override a step names the base's member here.
    info->has_frame_step = !std::is_same_v<decltype(&T::on_frame), void (Component::*)()>;
    info->has_physics_step = !std::is_same_v<decltype(&T::on_physics_step), void (Component::*)()>;
    ClassInfo& ref = *info;
    by_type_[info->cpp_type] = info.get();
    classes_[name] = std::move(info);
    ClassBuilder<T> builder(ref);
    T::reflect(builder);
    return ref;
}

}  // namespace engine
