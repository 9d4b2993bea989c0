#pragma once
// Weak references to objects and components. A reference never dangles: once its target is
// destroyed it reads as absent (nullptr), and a call through an absent reference is skipped by
// the caller's `if (auto* x = ref.get())`.

#include <memory>

namespace engine {

class Object;
class Component;

// Shared between an object (or component) and every reference to it; cleared on destruction.
struct LifeToken {
    bool alive = true;
};

template <typename T>
class WeakRef {
  public:
    WeakRef() = default;
    WeakRef(std::nullptr_t) {}
    WeakRef(T* target);  // defined in Object.h, where life tokens are reachable

    T* get() const { return life_ && life_->alive ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const WeakRef& o) const { return get() == o.get(); }
    // True when the reference was set to a target that is gone now.
    bool dangling() const { return life_ && !life_->alive; }

  private:
    template <typename U>
    friend class WeakRef;
    std::shared_ptr<LifeToken> life_;
    T* ptr_ = nullptr;
};

using ObjRef = WeakRef<Object>;
template <typename T>
using CompRef = WeakRef<T>;

}  // namespace engine
