#pragma once
// A dynamically typed value: the argument of an operation called by name (button bindings,
// scheduled operations, scripts) and what scripts read from and write into reflected fields.

#include <string>

#include "Ref.h"

namespace engine {

class Component;

struct Value {
    enum class Kind { none, boolean, integer, number, text, object, component };

    Kind kind = Kind::none;
    bool b = false;
    long long i = 0;
    double f = 0;
    std::string s;
    ObjRef o;
    WeakRef<Component> c;

    static Value none() { return {}; }
    static Value boolean(bool v) {
        Value x;
        x.kind = Kind::boolean;
        x.b = v;
        return x;
    }
    static Value integer(long long v) {
        Value x;
        x.kind = Kind::integer;
        x.i = v;
        return x;
    }
    static Value number(double v) {
        Value x;
        x.kind = Kind::number;
        x.f = v;
        return x;
    }
    static Value text(std::string v) {
        Value x;
        x.kind = Kind::text;
        x.s = std::move(v);
        return x;
    }
    static Value object(ObjRef v) {
        Value x;
        x.kind = Kind::object;
        x.o = std::move(v);
        return x;
    }
    static Value component(WeakRef<Component> v) {
        Value x;
        x.kind = Kind::component;
        x.c = std::move(v);
        return x;
    }

    bool is_numeric() const { return kind == Kind::integer || kind == Kind::number; }
    double as_double() const { return kind == Kind::integer ? static_cast<double>(i) : f; }
    // Readable form used by scripts and logs ("none" for empty references).
    std::string to_text() const;
};

const char* kind_name(Value::Kind kind);

}  // namespace engine
