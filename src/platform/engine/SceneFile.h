#pragma once
// Scene files and templates: JSON data under content/ (format in docs/scene-format.md; where the
// files come from in Content.h).
//
//   OBJECT = {"name": "...", "tag": "...", "active": true, "position": [x, y, z],
//             "rotation": [x, y, z] (Euler degrees), "scale": [x, y, z],
//             "components": [{"class": "Loading", "enabled": true, "FIELD": VALUE, ...}],
//             "children": [OBJECT, ...]}

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Content.h"
#include "Object.h"
#include "Reflection.h"

namespace engine {

struct ParsedScene {
    std::string name;
    std::string file;
    nlohmann::json data;
    bool is_template = false;
};

struct BuildResult {
    std::vector<std::unique_ptr<Object>> roots;
    std::vector<LoadError> errors;
    std::vector<std::string> templates_used;  // every template name a field refers to
};

// Makes the objects of a scene file (or the one object of a template) with their components and
// field values; references resolve among the built objects. Nothing is activated. Every problem
// (unknown class, unknown field, wrong value type, unresolved reference, unknown operation or
// argument of the wrong type in a binding) is reported in `errors`; what could be built is built.
BuildResult build_objects(const ParsedScene& data, const Registry& registry,
                          const Content& content);

// Loads every build scene, test scene and template and returns every problem found.
std::vector<LoadError> validate_content(Content& content, const Registry& registry);

std::string format_error(const LoadError& e);

// Calls `visit` with every component of class `cls` in the data of the content's build scenes,
// test scenes and templates: the file, the object's path ("/Canvas/top_bar") and the component's
// data, as written (nothing is built).
void for_each_component_data(
    Content& content, const std::string& cls,
    const std::function<void(const std::string& file, const std::string& path,
                             const nlohmann::json& component)>& visit);

}  // namespace engine
