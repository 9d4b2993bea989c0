#pragma once
// Where the game's content (scenes, templates, sounds, fonts) comes from, and the scene lists of
// the content folder. Everything is read through a `ContentSource`: a folder on disk for the
// desktop and headless builds, the packaged assets on a phone.
//
//   content/scenes/manifest.json   {"build": ["startup", "menu", ...], "test": ["proving_ground"]}
//   content/scenes/NAME.json       {"name": "menu", "objects": [OBJECT, ...]}
//   content/templates/NAME.json    {"name": "bus", "object": OBJECT}
//   content/test_scenes/NAME.json  scenes outside the build list, loaded by name

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "LoadError.h"

namespace engine {

struct ParsedScene;

// Reads content files by their path inside the content (forward slashes: "scenes/menu.json").
class ContentSource {
  public:
    virtual ~ContentSource() = default;
    // The whole file, or nothing when it is missing or unreadable.
    virtual std::optional<std::string> read_file(const std::string& path) const = 0;
    // The names of the files directly in a folder ("menu.json", ...), sorted; empty when the
    // folder is missing.
    virtual std::vector<std::string> list_folder(const std::string& folder) const = 0;
    // How messages name the file (a full path on disk).
    virtual std::string describe(const std::string& path) const { return path; }
};

// Content in a folder on disk.
class FolderSource final : public ContentSource {
  public:
    explicit FolderSource(std::filesystem::path root) : root_(std::move(root)) {}
    std::optional<std::string> read_file(const std::string& path) const override;
    std::vector<std::string> list_folder(const std::string& folder) const override;
    std::string describe(const std::string& path) const override;
    const std::filesystem::path& root() const { return root_; }

  private:
    std::filesystem::path root_;
};

// Content held in memory, files by path ("scenes/menu.json"): tests, fuzzers and bundles already
// unpacked.
class MemorySource : public ContentSource {
  public:
    std::map<std::string, std::string> files;
    std::optional<std::string> read_file(const std::string& path) const override;
    std::vector<std::string> list_folder(const std::string& folder) const override;
};

class Content {
  public:
    // No files at all (tests add scenes and templates as data).
    Content();
    // Reads the manifest of a content folder. A missing or broken manifest is logged and leaves
    // an empty build list.
    explicit Content(std::filesystem::path root);
    explicit Content(std::shared_ptr<const ContentSource> source);
    ~Content();
    Content(Content&&) noexcept;
    Content& operator=(Content&&) noexcept;

    // The files behind this content; null when it has none.
    const ContentSource* source() const { return source_.get(); }
    const std::vector<std::string>& build_scenes() const { return build_; }
    std::vector<std::string> test_scenes() const;
    std::vector<std::string> templates() const;
    std::optional<int> build_index_of(const std::string& scene_name) const;

    // Parsed file of a scene (by build index, or by name for test and build scenes) or a
    // template; nullptr, with a log line, when it is missing or not valid JSON. Parsed files are
    // kept, so loading a scene again does not read the files.
    std::shared_ptr<ParsedScene> scene(int build_index);
    std::shared_ptr<ParsedScene> scene(const std::string& name);
    std::shared_ptr<ParsedScene> template_data(const std::string& name);
    bool has_template(const std::string& name) const;

    // For tests: scenes and templates given as JSON instead of files.
    void add_scene(const std::string& name, const nlohmann::json& data, bool in_build_list = false);
    void add_template(const std::string& name, const nlohmann::json& data);

    // Problems found reading files (not the field checks, which come from building).
    const std::vector<LoadError>& file_errors() const { return file_errors_; }

  private:
    void read_manifest();
    std::shared_ptr<ParsedScene> read(const std::string& path, const std::string& name,
                                      bool is_template);
    bool file_exists(const std::string& folder, const std::string& file) const;

    std::shared_ptr<const ContentSource> source_;
    std::vector<std::string> build_;
    std::vector<std::string> test_;
    std::map<std::string, std::shared_ptr<ParsedScene>> scenes_;
    std::map<std::string, std::shared_ptr<ParsedScene>> templates_;
    std::map<std::string, std::shared_ptr<ParsedScene>> inline_scenes_;
    std::map<std::string, std::shared_ptr<ParsedScene>> inline_templates_;
    std::vector<LoadError> file_errors_;
    mutable std::map<std::string, std::vector<std::string>> listings_;
};

}  // namespace engine
