/*
 * Turns a Value into the text that scripts and logs show, reading only the member that `kind`
 * selects. References are looked up at the time of the call, so one that yields no target reads
 * "none", the same as an empty value.
 */
#include "Value.h"

#include <cstdio>

#include "Object.h"
#include "Reflection.h"

namespace engine {

namespace {
std::string number_text(double v) {
    char buf[64];
    // Six significant digits: 0.25 stays "0.25" but 1234567 becomes "1.23457e+06", so the text
    // cannot always be read back to the same number.
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}
}  // namespace

std::string Value::to_text() const {
    switch (kind) {
        case Kind::none:
            return "none";
        case Kind::boolean:
            return b ? "true" : "false";
        case Kind::integer:
            return std::to_string(i);
        case Kind::number:
            return number_text(f);
        case Kind::text:
            return s;
        case Kind::object: {
            Object* obj = o.get();
            return obj ? obj->path() : "none";
        }
        case Kind::component: {
            Component* comp = c.get();
            return comp ? comp->object().path() + ":" + std::string(comp->class_name()) : "none";
        }
    }
    // Reached only when `kind` holds a number outside the enum.
    return "?";
}

const char* kind_name(Value::Kind kind) {
    switch (kind) {
        case Value::Kind::none:
            return "nothing";
        case Value::Kind::boolean:
            return "boolean";
        case Value::Kind::integer:
            return "integer";
        case Value::Kind::number:
            return "float";
        case Value::Kind::text:
            return "text";
        case Value::Kind::object:
            return "object";
        case Value::Kind::component:
            return "component";
    }
    return "?";
}

}  // namespace engine
