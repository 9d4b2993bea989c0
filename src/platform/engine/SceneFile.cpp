#include "SceneFile.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/log/Log.h"

namespace engine {

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> out;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return out;
    for (auto& entry : fs::directory_iterator(dir, ec))
        if (entry.path().extension() == ".json") out.push_back(entry.path().stem().string());
    std::sort(out.begin(), out.end());
    return out;
}

bool read_string_list(const json& j, const char* key, std::vector<std::string>& out) {
    if (!j.contains(key)) return true;
    if (!j[key].is_array()) return false;
    for (auto& e : j[key]) {
        if (!e.is_string()) return false;
        out.push_back(e.get<std::string>());
    }
    return true;
}

}  // namespace

Content::Content(fs::path root) : root_(std::move(root)) {
    fs::path manifest = root_ / "scenes" / "manifest.json";
    std::ifstream in(manifest);
    if (!in) {
        file_errors_.push_back({manifest.string(), "", "no scene manifest"});
        logging::error("no scene manifest at ", manifest.string());
        return;
    }
    json j = json::parse(in, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !read_string_list(j, "build", build_) ||
        !read_string_list(j, "test", test_)) {
        file_errors_.push_back({manifest.string(), "", "the manifest is not {\"build\": [names]}"});
        logging::error("scene manifest ", manifest.string(), " is broken");
        build_.clear();
        test_.clear();
    }
}

std::vector<std::string> Content::test_scenes() const {
    std::vector<std::string> out = test_;
    for (auto& n : names_in(root_ / "test_scenes"))
        if (std::find(out.begin(), out.end(), n) == out.end()) out.push_back(n);
    for (auto& [n, _] : inline_scenes_)
        if (std::find(build_.begin(), build_.end(), n) == build_.end() &&
            std::find(out.begin(), out.end(), n) == out.end())
            out.push_back(n);
    return out;
}

std::vector<std::string> Content::templates() const {
    std::vector<std::string> out =
        root_.empty() ? std::vector<std::string>{} : names_in(root_ / "templates");
    for (auto& [n, _] : inline_templates_) out.push_back(n);
    return out;
}

std::optional<int> Content::build_index_of(const std::string& scene_name) const {
    for (size_t i = 0; i < build_.size(); ++i)
        if (build_[i] == scene_name) return static_cast<int>(i);
    return std::nullopt;
}

std::shared_ptr<ParsedScene> Content::read(const fs::path& file, const std::string& name,
                                           bool is_template) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        file_errors_.push_back({file.string(), "", "missing or unreadable"});
        logging::error("cannot read ", file.string());
        return nullptr;
    }
    std::stringstream buf;
    buf << in.rdbuf();
    auto parsed = std::make_shared<ParsedScene>();
    parsed->name = name;
    parsed->file = file.string();
    parsed->is_template = is_template;
    try {
        parsed->data = json::parse(buf.str());
    } catch (const json::parse_error& e) {
        file_errors_.push_back({file.string(), "", std::string("not valid JSON: ") + e.what()});
        logging::error(file.string(), ": not valid JSON: ", e.what());
        return nullptr;
    }
    if (parsed->data.contains("name") && parsed->data["name"].is_string())
        parsed->name = parsed->data["name"].get<std::string>();
    return parsed;
}

std::shared_ptr<ParsedScene> Content::scene(int build_index) {
    if (build_index < 0 || build_index >= static_cast<int>(build_.size())) {
        logging::error("no scene with build index ", build_index);
        return nullptr;
    }
    return scene(build_[build_index]);
}

std::shared_ptr<ParsedScene> Content::scene(const std::string& name) {
    if (auto it = scenes_.find(name); it != scenes_.end()) return it->second;
    std::shared_ptr<ParsedScene> parsed;
    if (auto it = inline_scenes_.find(name); it != inline_scenes_.end()) {
        parsed = std::make_shared<ParsedScene>();
        parsed->name = name;
        parsed->file = "<" + name + ">";
        parsed->data = it->second;
    } else if (!root_.empty() && name.find('/') == std::string::npos &&
               name.find("..") == std::string::npos) {
        bool in_build = build_index_of(name).has_value();
        fs::path file = root_ / (in_build ? "scenes" : "test_scenes") / (name + ".json");
        std::error_code ec;  // a name too long for the file system is simply not there
        if (!in_build && !fs::exists(file, ec)) file = root_ / "scenes" / (name + ".json");
        parsed = read(file, name, false);
    }
    if (!parsed) return nullptr;
    parsed->name = name;  // the scene's name is the one it is known by
    scenes_[name] = parsed;
    return parsed;
}

std::shared_ptr<ParsedScene> Content::template_data(const std::string& name) {
    if (auto it = templates_.find(name); it != templates_.end()) return it->second;
    std::shared_ptr<ParsedScene> parsed;
    if (auto it = inline_templates_.find(name); it != inline_templates_.end()) {
        parsed = std::make_shared<ParsedScene>();
        parsed->name = name;
        parsed->file = "<template " + name + ">";
        parsed->data = it->second;
        parsed->is_template = true;
    } else if (!root_.empty() && name.find('/') == std::string::npos &&
               name.find("..") == std::string::npos) {
        parsed = read(root_ / "templates" / (name + ".json"), name, true);
    }
    if (!parsed) return nullptr;
    templates_[name] = parsed;
    return parsed;
}

bool Content::has_template(const std::string& name) const {
    if (inline_templates_.count(name)) return true;
    if (root_.empty() || name.find('/') != std::string::npos) return false;
    std::error_code ec;
    return fs::exists(root_ / "templates" / (name + ".json"), ec);
}

void Content::add_scene(const std::string& name, json data, bool in_build_list) {
    inline_scenes_[name] = std::move(data);
    scenes_.erase(name);
    if (in_build_list && !build_index_of(name)) build_.push_back(name);
}

void Content::add_template(const std::string& name, json data) {
    inline_templates_[name] = std::move(data);
    templates_.erase(name);
}

// --- Building objects ----------------------------------------------------------------------

struct PendingComponent {
    Component* component;
    const json* data;
};

struct ObjectBuilder {
    const ParsedScene& file;
    const Registry& registry;
    const Content& content;
    std::vector<LoadError>& errors;
    std::vector<PendingComponent> pending;
    std::vector<std::unique_ptr<Object>>* roots = nullptr;

    void error(const std::string& where, const std::string& message) {
        errors.push_back({file.file, where, message});
    }

    static bool vec(const json& j, Vec3& out) {
        if (!j.is_array() || j.size() != 3) return false;
        for (auto& e : j)
            if (!e.is_number()) return false;
        out = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
        return true;
    }

    std::unique_ptr<Object> make(const json& spec, const std::string& parent_path) {
        if (!spec.is_object()) {
            error(parent_path, "an object must be {\"name\": ...}");
            return nullptr;
        }
        std::string name = spec.value("name", std::string());
        if (!spec.contains("name") || !spec["name"].is_string() || name.empty()) {
            error(parent_path, "an object without a name");
            if (name.empty()) name = "(unnamed)";
        }
        std::string path = parent_path + "/" + name;
        auto obj = std::make_unique<Object>(name);
        for (auto& [key, value] : spec.items()) {
            if (key == "name" || key == "components" || key == "children") continue;
            if (key == "tag") {
                if (value.is_string())
                    obj->set_tag(value.get<std::string>());
                else
                    error(path, "tag must be a text");
            } else if (key == "active") {
                if (value.is_boolean())
                    obj->active_self_ = value.get<bool>();
                else
                    error(path, "active must be true or false");
            } else if (key == "position") {
                Vec3 p;
                if (vec(value, p))
                    obj->set_local_position(p);
                else
                    error(path, "position must be [x, y, z]");
            } else if (key == "rotation") {
                Vec3 r;
                if (vec(value, r))
                    obj->set_local_rotation(Quat::euler(r));
                else
                    error(path, "rotation must be [x, y, z] in degrees");
            } else if (key == "scale") {
                Vec3 s;
                if (vec(value, s))
                    obj->set_local_scale(s);
                else
                    error(path, "scale must be [x, y, z]");
            } else {
                error(path, "unknown object entry \"" + key + "\"");
            }
        }
        if (spec.contains("components")) {
            const json& comps = spec["components"];
            if (!comps.is_array())
                error(path, "components must be a list");
            else
                for (auto& c : comps) {
                    if (!c.is_object() || !c.contains("class") || !c["class"].is_string()) {
                        error(path, "a component needs \"class\"");
                        continue;
                    }
                    std::string cls = c["class"].get<std::string>();
                    auto comp = registry.make(cls);
                    if (!comp) {
                        error(path, "unknown class \"" + cls + "\"");
                        continue;
                    }
                    comp->class_info_ = registry.find(cls);
                    if (c.contains("enabled")) {
                        if (c["enabled"].is_boolean())
                            comp->enabled_ = c["enabled"].get<bool>();
                        else
                            error(path, cls + ".enabled must be true or false");
                    }
                    Component* raw = obj->attach(std::move(comp));
                    pending.push_back({raw, &c});
                }
        }
        if (spec.contains("children")) {
            const json& kids = spec["children"];
            if (!kids.is_array())
                error(path, "children must be a list");
            else
                for (auto& k : kids)
                    if (auto child = make(k, path)) {
                        child->parent_ = obj.get();
                        obj->children_.push_back(std::move(child));
                    }
        }
        return obj;
    }

    void load_fields() {
        LoadContext base;
        base.registry = &registry;
        base.file = file.file;
        base.errors = &errors;
        base.find_root = [this](std::string_view name) -> Object* {
            for (auto& r : *roots)
                if (r->name() == name) return r.get();
            return nullptr;
        };
        const Content* c = &content;
        base.template_exists = [c](const std::string& n) { return c->has_template(n); };
        for (auto& p : pending) {
            const ClassInfo* info = p.component->class_info();
            LoadContext ctx = base;
            ctx.owner = &p.component->object();
            for (auto& [key, value] : p.data->items()) {
                if (key == "class" || key == "enabled") continue;
                ctx.field = info->name + "." + key;
                const FieldInfo* f = info->fields.find(key);
                if (!f) {
                    ctx.field.clear();
                    ctx.error("unknown field \"" + key + "\" of " + info->name);
                    continue;
                }
                f->type->load(value, f->access(p.component), ctx);
            }
        }
    }
};

BuildResult build_objects(const ParsedScene& data, const Registry& registry,
                          const Content& content) {
    BuildResult out;
    ObjectBuilder b{data, registry, content, out.errors, {}, &out.roots};
    const json& j = data.data;
    if (!j.is_object()) {
        b.error("/", "a scene file is {\"name\": ..., \"objects\": [...]}");
        return out;
    }
    for (auto& [key, _] : j.items())
        if (key != "name" && key != "objects" && key != "object" && key != "comment")
            b.error("/", "unknown entry \"" + key + "\"");
    if (data.is_template) {
        if (!j.contains("object"))
            b.error("/", "a template is {\"name\": ..., \"object\": {...}}");
        else if (auto o = b.make(j["object"], ""))
            out.roots.push_back(std::move(o));
    } else if (j.contains("objects")) {
        if (!j["objects"].is_array())
            b.error("/", "objects must be a list");
        else
            for (auto& spec : j["objects"])
                if (auto o = b.make(spec, "")) out.roots.push_back(std::move(o));
    }
    b.load_fields();
    return out;
}

std::vector<LoadError> validate_content(Content& content, const Registry& registry) {
    std::vector<LoadError> all;
    auto check = [&](const std::shared_ptr<ParsedScene>& parsed) {
        if (!parsed) return;
        BuildResult r = build_objects(*parsed, registry, content);
        all.insert(all.end(), r.errors.begin(), r.errors.end());
    };
    for (auto& name : content.build_scenes()) check(content.scene(name));
    for (auto& name : content.test_scenes()) check(content.scene(name));
    for (auto& name : content.templates()) check(content.template_data(name));
    // File problems last, so each appears once, even when a file was asked for twice.
    for (auto& e : content.file_errors()) all.push_back(e);
    return all;
}

std::string format_error(const LoadError& e) {
    return e.file + ": " + (e.object_path.empty() ? std::string("/") : e.object_path) + ": " +
           e.message;
}

}  // namespace engine
