#pragma once
// Scene files and templates: JSON data under content/ (format in docs/scene-format.md).
//
//   content/scenes/manifest.json   {"build": ["startup", "menu", ...], "test": ["proving_ground"]}
//   content/scenes/NAME.json       {"name": "menu", "objects": [OBJECT, ...]}
//   content/templates/NAME.json    {"name": "bus", "object": OBJECT}
//   content/test_scenes/NAME.json  scenes outside the build list, loaded by name
//
//   OBJECT = {"name": "...", "tag": "...", "active": true, "position": [x, y, z],
//             "rotation": [x, y, z] (Euler degrees), "scale": [x, y, z],
//             "components": [{"class": "Loading", "enabled": true, "FIELD": VALUE, ...}],
//             "children": [OBJECT, ...]}

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Object.h"
#include "Reflection.h"

namespace engine {

struct ParsedScene {
    std::string name;
    std::string file;
    nlohmann::json data;
    bool is_template = false;
};

class Content {
  public:
    Content() = default;
    // Reads the manifest of a content folder. A missing or broken manifest is logged and leaves
    // an empty build list.
    explicit Content(std::filesystem::path root);

    const std::filesystem::path& root() const { return root_; }
    const std::vector<std::string>& build_scenes() const { return build_; }
    std::vector<std::string> test_scenes() const;
    std::vector<std::string> templates() const;
    std::optional<int> build_index_of(const std::string& scene_name) const;

    // Parsed file of a scene (by build index, or by name for test and build scenes) or a
    // template; nullptr, with a log line, when it is missing or not valid JSON. Parsed files are
    // kept, so loading a scene again does not read the disk.
    std::shared_ptr<ParsedScene> scene(int build_index);
    std::shared_ptr<ParsedScene> scene(const std::string& name);
    std::shared_ptr<ParsedScene> template_data(const std::string& name);
    bool has_template(const std::string& name) const;

    // For tests: scenes and templates given as JSON text instead of files.
    void add_scene(const std::string& name, nlohmann::json data, bool in_build_list = false);
    void add_template(const std::string& name, nlohmann::json data);

    // Problems found reading files (not the field checks, which come from building).
    const std::vector<LoadError>& file_errors() const { return file_errors_; }

  private:
    std::shared_ptr<ParsedScene> read(const std::filesystem::path& file, const std::string& name,
                                      bool is_template);

    std::filesystem::path root_;
    std::vector<std::string> build_;
    std::vector<std::string> test_;
    std::map<std::string, std::shared_ptr<ParsedScene>> scenes_;
    std::map<std::string, std::shared_ptr<ParsedScene>> templates_;
    std::map<std::string, nlohmann::json> inline_scenes_;
    std::map<std::string, nlohmann::json> inline_templates_;
    std::vector<LoadError> file_errors_;
};

struct BuildResult {
    std::vector<std::unique_ptr<Object>> roots;
    std::vector<LoadError> errors;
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

}  // namespace engine
