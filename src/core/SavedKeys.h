#pragma once
// Short names for the saved keys the game reads and writes at any moment.

#include <cstdint>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/store/ProgressStore.h"

namespace saved {

inline ProgressStore& store() {
    return engine::engine().store();
}
inline bool has(const std::string& key) {
    return store().has_key(key);
}
inline std::int32_t get_int(const std::string& key) {
    return store().get_int(key);
}
inline float get_float(const std::string& key) {
    return store().get_float(key);
}
inline void set_int(const std::string& key, std::int32_t value) {
    store().set_int(key, value);
}
inline void set_float(const std::string& key, float value) {
    store().set_float(key, value);
}

}  // namespace saved
