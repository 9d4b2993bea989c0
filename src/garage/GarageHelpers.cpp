/*
 * Lets the garage screens read numbers from labels and reach components of other classes by
 * registered name. The lookups build on `published`, and a class or object that is not there gives
 * null or false, which callers can pass on.
 */
#include "GarageHelpers.h"

#include <charconv>

#include "platform/log/Log.h"

namespace garage {

// The whole text has to be consumed: "250" and "-5" give numbers, while "", "250 ", "+5", "1,000"
// and "2147483648" (out of range) give nullopt.
std::optional<std::int32_t> plain_integer(std::string_view text) {
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

engine::Component* published(std::string_view class_name) {
    const engine::ClassInfo* info = engine::Registry::global().find(class_name);
    return info ? info->published_instance() : nullptr;
}

bool call_published(std::string_view class_name, std::string_view op) {
    engine::Component* target = published(class_name);
    if (!target) {
        logging::info("no ", class_name, " in this scene for ", op);
        return false;
    }
    return engine::invoke_op(*target, op);
}

engine::Object* published_object_field(std::string_view class_name, std::string_view field) {
    engine::Component* target = published(class_name);
    if (!target) return nullptr;
    const engine::FieldInfo* f = target->class_info()->fields.find(field);
    // The kind is checked first because the value read below is used as an object reference.
    if (!f || f->type->kind() != engine::Kind::object_ref) return nullptr;
    return f->type->read(f->access(target)).o.get();
}

}  // namespace garage
