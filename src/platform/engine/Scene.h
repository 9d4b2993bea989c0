#pragma once
// A loaded scene: its root objects, its name and its build index (-1 for test scenes and for
// the empty scene the engine starts with).

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Object.h"

namespace engine {

class Scene {
  public:
    Scene(std::string name, int build_index) : name_(std::move(name)), build_index_(build_index) {}
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    int build_index() const { return build_index_; }

    // Adds a root object (not yet activated: the caller runs the steps).
    Object* add_root(std::unique_ptr<Object> object);
    const std::vector<std::unique_ptr<Object>>& roots() const { return roots_; }
    Object* root(std::string_view name) const;
    // "/Root/child" (or "Root/child"); an empty path gives nullptr.
    Object* find(std::string_view path) const;
    // The first object, in tree order, that is active in the hierarchy and has this tag.
    Object* find_with_tag(std::string_view tag) const;
    // Visits every object in tree order (parents before children); stop by returning false.
    void visit(const std::function<bool(Object&)>& fn) const;

    // Every object carrying a component that is a T, active or not, in tree order. Kept until a
    // tree changes shape or a component is added or destroyed, so asking every frame costs
    // nothing; the caller checks activity and enabled flags, which may change at any time.
    template <typename T>
    const std::vector<Object*>& objects_with() const;
    // Counts changes of shape: objects placed, moved to another parent or destroyed, and
    // components added or destroyed.
    unsigned long long shape_version() const { return shape_version_; }

  private:
    friend class Object;
    friend class Engine;
    std::unique_ptr<Object> take_root(Object* object);

    // An object of this tag changed its activity in the hierarchy, its tag or was destroyed.
    void forget_tag(std::string_view tag);
    // A tree changed its shape: the order of objects may differ.
    void forget_tags();
    void shape_changed() { ++shape_version_; }

    struct KeptObjects {
        const void* key;  // one per class asked for
        unsigned long long version;
        std::vector<Object*> objects;
    };

    std::string name_;
    int build_index_;
    // Answers of find_with_tag by tag, kept until an object of that tag changes. Declared
    // before the roots: objects still reach it while the roots are taken down.
    mutable std::vector<std::pair<std::string, Object*>> tag_lookups_;
    unsigned long long shape_version_ = 0;
    // A deque: asking for a new class must not move the lists handed out for the others.
    mutable std::deque<KeptObjects> kept_objects_;
    std::vector<std::unique_ptr<Object>> roots_;
};

template <typename T>
const std::vector<Object*>& Scene::objects_with() const {
    static const char key = 0;
    KeptObjects* kept = nullptr;
    for (auto& k : kept_objects_)
        if (k.key == &key) kept = &k;
    if (!kept) kept = &kept_objects_.emplace_back(KeptObjects{&key, shape_version_ - 1, {}});
    if (kept->version != shape_version_) {
        kept->objects.clear();
        visit([kept](Object& o) {
            if (o.get_component<T>()) kept->objects.push_back(&o);
            return true;
        });
        kept->version = shape_version_;
    }
    return kept->objects;
}

}  // namespace engine
