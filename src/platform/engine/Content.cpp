/*
 * Turns scene and template names into parsed JSON, taken from a folder on disk, from files held in
 * memory or from data added by code. Construction with a source reads the manifest, which sets the
 * build order; scenes and templates are then read when first asked for and kept by name. A lookup
 * tries the kept results, then the added data, then the source, and a scene or template name
 * becomes part of a path only if it is a plain file name. Failures to read or parse are logged and
 * collected in file_errors_, and the caller gets null.
 */
#include "Content.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "SceneFile.h"
#include "platform/log/Log.h"

namespace engine {

using nlohmann::json;
namespace fs = std::filesystem;

// --- A folder on disk ----------------------------------------------------------------------

std::optional<std::string> MemorySource::read_file(const std::string& path) const {
    auto it = files.find(path);
    if (it == files.end()) return std::nullopt;
    return it->second;
}

// Lists direct children only, without the folder: for "scenes", the path "scenes/a.json" gives
// "a.json", while "scenes/old/a.json" is left out because of its second slash.
std::vector<std::string> MemorySource::list_folder(const std::string& folder) const {
    std::vector<std::string> out;
    for (auto& [path, _] : files)
        if (path.starts_with(folder + "/") &&
            path.find('/', folder.size() + 1) == std::string::npos)
            out.push_back(path.substr(folder.size() + 1));
    return out;
}

std::optional<std::string> FolderSource::read_file(const std::string& path) const {
    std::ifstream in(root_ / path, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream buf;
    buf << in.rdbuf();
    // Checks the input stream, not buf: an empty file sets the fail bit on buf, yet it is a valid
    // read that returns an empty string.
    if (in.bad()) return std::nullopt;
    return buf.str();
}

std::vector<std::string> FolderSource::list_folder(const std::string& folder) const {
    std::vector<std::string> out;
    std::error_code ec;
    const fs::path dir = root_ / folder;
    // A missing folder is an ordinary case and gives an empty list.
    if (!fs::is_directory(dir, ec)) return out;
    for (auto& entry : fs::directory_iterator(dir, ec))
        if (entry.is_regular_file(ec)) out.push_back(entry.path().filename().string());
    // Directory order is unspecified, and file_exists() runs a binary search over this list.
    std::sort(out.begin(), out.end());
    return out;
}

std::string FolderSource::describe(const std::string& path) const {
    return (root_ / path).string();
}

// --- Scene lists and parsed files ----------------------------------------------------------

namespace {

// The names of the .json files in a folder, without the extension.
std::vector<std::string> json_names(const ContentSource* source, const std::string& folder) {
    std::vector<std::string> out;
    if (!source) return out;
    // The size test drops a file called just ".json", which would give an empty name.
    for (auto& file : source->list_folder(folder))
        if (file.size() > 5 && file.ends_with(".json"))
            out.push_back(file.substr(0, file.size() - 5));
    return out;
}

// A missing key is fine and leaves the list empty. On a wrong type it returns false with the
// entries before the bad one already in `out`, so the caller must clear the list.
bool read_string_list(const json& j, const char* key, std::vector<std::string>& out) {
    if (!j.contains(key)) return true;
    if (!j[key].is_array()) return false;
    for (auto& e : j[key]) {
        if (!e.is_string()) return false;
        out.push_back(e.get<std::string>());
    }
    return true;
}

// A scene or template name that stays inside its folder.
bool plain_name(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find("..") == std::string::npos;
}

// The bracketed label in `file` stands where a scene read from a source has its path.
std::shared_ptr<ParsedScene> inline_file(const std::string& name, const std::string& file,
                                         const json& data, bool is_template) {
    auto parsed = std::make_shared<ParsedScene>();
    parsed->name = name;
    parsed->file = file;
    parsed->data = data;
    parsed->is_template = is_template;
    return parsed;
}

}  // namespace

Content::Content() = default;
Content::~Content() = default;
Content::Content(Content&&) noexcept = default;
Content& Content::operator=(Content&&) noexcept = default;

Content::Content(fs::path root) : Content(std::make_shared<FolderSource>(std::move(root))) {}

// A null source is allowed: no manifest is read, and only scenes and templates added by code can
// be found.
Content::Content(std::shared_ptr<const ContentSource> source) : source_(std::move(source)) {
    if (source_) read_manifest();
}

void Content::read_manifest() {
    const std::string path = "scenes/manifest.json";
    const std::string where = source_->describe(path);
    auto text = source_->read_file(path);
    if (!text) {
        file_errors_.push_back({where, "", "no scene manifest"});
        logging::error("no scene manifest at ", where);
        return;
    }
    // Parses without exceptions: broken text comes back as a discarded value, tested first below
    // because the key lookups need an object.
    json j = json::parse(*text, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !read_string_list(j, "build", build_) ||
        !read_string_list(j, "test", test_)) {
        file_errors_.push_back({where, "", "the manifest is not {\"build\": [names]}"});
        logging::error("scene manifest ", where, " is broken");
        // Either list may be partly filled: ["a", 3] fails at the 3 with "a" already stored.
        build_.clear();
        test_.clear();
        return;
    }
    // Reported but not fatal: the test list that was read stays usable.
    if (!j.contains("build") || build_.empty()) {
        file_errors_.push_back({where, "", "the manifest has no build list"});
        logging::error("scene manifest ", where, " has no build list");
    }
    for (auto* list : {&build_, &test_}) {
        // A refused entry keeps its place, so the build indices after it stay what they were;
        // an empty name is never read.
        for (auto& name : *list) {
            if (plain_name(name)) continue;
            file_errors_.push_back(
                {where, "", "scene name \"" + name + "\" is not a plain file name"});
            logging::error("scene manifest ", where, " names \"", name,
                           "\", which is not a plain file name");
            name.clear();
        }
    }
}

// Manifest entries come first in their own order, then files found in the folder, then added
// scenes outside the build list; the searches keep a name from being added twice.
std::vector<std::string> Content::test_scenes() const {
    std::vector<std::string> out = test_;
    for (auto& n : json_names(source_.get(), "test_scenes"))
        if (std::find(out.begin(), out.end(), n) == out.end()) out.push_back(n);
    for (auto& [n, _] : inline_scenes_)
        if (std::find(build_.begin(), build_.end(), n) == build_.end() &&
            std::find(out.begin(), out.end(), n) == out.end())
            out.push_back(n);
    return out;
}

std::vector<std::string> Content::templates() const {
    std::vector<std::string> out = json_names(source_.get(), "templates");
    for (auto& [n, _] : inline_templates_) out.push_back(n);
    return out;
}

// For a name listed twice, the lower index is returned.
std::optional<int> Content::build_index_of(const std::string& scene_name) const {
    for (size_t i = 0; i < build_.size(); ++i)
        if (build_[i] == scene_name) return static_cast<int>(i);
    return std::nullopt;
}

// Callers check source_ first, since it is used here without a test. Nothing is remembered about a
// failure, so asking again reads again and records another error.
std::shared_ptr<ParsedScene> Content::read(const std::string& path, const std::string& name,
                                           bool is_template) {
    const std::string where = source_->describe(path);
    auto text = source_->read_file(path);
    if (!text) {
        file_errors_.push_back({where, "", "missing or unreadable"});
        logging::error("cannot read ", where);
        return nullptr;
    }
    auto parsed = std::make_shared<ParsedScene>();
    parsed->name = name;
    parsed->file = where;
    parsed->is_template = is_template;
    try {
        // The throwing form is used here, unlike for the manifest, because the exception's text
        // goes into the error entry.
        parsed->data = json::parse(*text);
    } catch (const json::exception& e) {  // bad syntax, or a number past any double (1e400)
        file_errors_.push_back({where, "", std::string("not valid JSON: ") + e.what()});
        logging::error(where, ": not valid JSON: ", e.what());
        return nullptr;
    }
    // A name inside the file replaces the requested one. contains() is false for anything but an
    // object, so a file with an array at its root passes this point under the requested name.
    if (parsed->data.contains("name") && parsed->data["name"].is_string())
        parsed->name = parsed->data["name"].get<std::string>();
    return parsed;
}

bool Content::file_exists(const std::string& folder, const std::string& file) const {
    if (!source_) return false;
    // Content does not change while the game runs: each folder is listed once.
    auto it = listings_.find(folder);
    if (it == listings_.end()) it = listings_.emplace(folder, source_->list_folder(folder)).first;
    // Relies on list_folder() returning its names sorted.
    return std::binary_search(it->second.begin(), it->second.end(), file);
}

std::shared_ptr<ParsedScene> Content::scene(int build_index) {
    if (build_index < 0 || build_index >= static_cast<int>(build_.size())) {
        logging::error("no scene with build index ", build_index);
        return nullptr;
    }
    // Goes by name from here, so both overloads share one kept ParsedScene.
    return scene(build_[build_index]);
}

std::shared_ptr<ParsedScene> Content::scene(const std::string& name) {
    // Callers get the same shared object each time, so a change made through one pointer shows in
    // all of them.
    if (auto it = scenes_.find(name); it != scenes_.end()) return it->second;
    std::shared_ptr<ParsedScene> parsed;
    if (auto it = inline_scenes_.find(name); it != inline_scenes_.end()) {
        parsed = it->second;
    } else if (source_ && plain_name(name)) {
        const std::string file = name + ".json";
        bool in_build = build_index_of(name).has_value();
        std::string folder = in_build ? "scenes" : "test_scenes";
        // A scene outside the build list is looked for in test_scenes first. If it is not listed
        // there, scenes is tried, and that is the path an error will name.
        if (!in_build && !file_exists(folder, file)) folder = "scenes";
        parsed = read(folder + "/" + file, name, false);
    }
    if (!parsed) return nullptr;
    parsed->name = name;  // the scene's name is the one it is known by
    scenes_[name] = parsed;
    return parsed;
}

// Unlike scene(), this keeps a name given inside the file, but the result is still stored under
// the name that was asked for.
std::shared_ptr<ParsedScene> Content::template_data(const std::string& name) {
    if (auto it = templates_.find(name); it != templates_.end()) return it->second;
    std::shared_ptr<ParsedScene> parsed;
    if (auto it = inline_templates_.find(name); it != inline_templates_.end())
        parsed = it->second;
    else if (source_ && plain_name(name))
        parsed = read("templates/" + name + ".json", name, true);
    if (!parsed) return nullptr;
    templates_[name] = parsed;
    return parsed;
}

// Tells whether a template is there without parsing it, so template_data() can still return null
// for a broken file.
bool Content::has_template(const std::string& name) const {
    if (inline_templates_.count(name)) return true;
    if (!plain_name(name)) return false;
    return file_exists("templates", name + ".json");
}

void Content::add_scene(const std::string& name, const json& data, bool in_build_list) {
    inline_scenes_[name] = inline_file(name, "<" + name + ">", data, false);
    // Drops the kept result so that the next lookup finds the new data; whoever holds the old
    // pointer keeps the old scene.
    scenes_.erase(name);
    // Appending leaves existing indices alone: adding "c" to a build list of "a" and "b" gives it
    // index 2. A name already listed keeps its place.
    if (in_build_list && !build_index_of(name)) build_.push_back(name);
}

// Added data takes precedence over a template file of the same name, also when that file was read
// earlier, because the kept result is erased.
void Content::add_template(const std::string& name, const json& data) {
    inline_templates_[name] = inline_file(name, "<template " + name + ">", data, true);
    templates_.erase(name);
}

}  // namespace engine
