/*
 * Turns parsed scene and template data into trees of objects, and checks or searches all content.
 * Building takes two passes: the first creates the objects with their components and queues each
 * component with its JSON, the second loads the queued fields, because a field may refer to an
 * object that comes later in the file. Problems found in the data are collected as errors while
 * the rest is still built. Validation runs the same builder over every scene and template, keeps
 * only the errors and the template names, and then looks for templates that lead back to
 * themselves. The search by component class reads the JSON directly and builds nothing.
 */
#include "SceneFile.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "platform/log/Log.h"

namespace engine {

using nlohmann::json;
namespace fs = std::filesystem;

// --- Building objects ----------------------------------------------------------------------

namespace {
// Deeper than this, an object is refused with its children: the builder, activation and
// destruction all walk the tree recursively, and no scene needs more than a handful of levels.
constexpr int kMaxObjectDepth = 64;
}  // namespace

// A component whose fields wait for the second pass. Neither pointer owns anything: the object
// holds the component and the parsed file holds the JSON, so both must live until load_fields has
// run.
struct PendingComponent {
    Component* component;
    const json* data;
};

// The state of building one file. The order of use is fixed: call make for each top-level object,
// put the results into the list roots points to, then call load_fields once.
struct ObjectBuilder {
    const ParsedScene& file;
    const Registry& registry;
    const Content& content;
    std::vector<LoadError>& errors;
    std::vector<PendingComponent> pending;
    // Must be set before load_fields, whose root lookup follows it without a null check.
    std::vector<std::unique_ptr<Object>>* roots = nullptr;
    // Gets a name each time a field asks whether a template exists, so it can hold repeats and
    // names of templates that do not exist.
    std::vector<std::string>& templates_used;

    void error(const std::string& where, const std::string& message) {
        errors.push_back({file.file, where, message});
    }

    // Leaves out untouched on failure, so the caller's object keeps its default. The limit is
    // tested as a double before the conversion: 1e39 is refused here, since it is outside the
    // range of a float.
    static bool vec(const json& j, Vec3& out) {
        if (!j.is_array() || j.size() != 3) return false;
        for (auto& e : j)  // a float cannot hold a larger number
            if (!e.is_number() || !(std::fabs(e.get<double>()) <= 3.4e38)) return false;
        out = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
        return true;
    }

    // Builds one object and, by recursion, its children. A wrong entry is reported and skipped but
    // the object is still returned; null comes back only for data that is not an object or lies
    // too deep. Roots get an empty parent path, so a child's path reads "/Root/child".
    std::unique_ptr<Object> make(const json& desc, const std::string& parent_path, int depth = 1) {
        if (!desc.is_object()) {
            error(parent_path, "an object must be {\"name\": ...}");
            return nullptr;
        }
        std::string name;
        const auto named = desc.find("name");
        const bool text = named != desc.end() && named->is_string();
        if (text) name = named->get<std::string>();
        // One error at most per name: a wrong type is reported here, a missing or empty name
        // below. The dump is cut to 40 characters because the value could be a whole nested
        // object.
        if (named != desc.end() && !text)
            error(parent_path,
                  "an object name must be a text, found " + named->dump().substr(0, 40));
        else if (name.empty())
            error(parent_path, "an object without a name");
        // The placeholder lets the build go on and gives later error paths something to show.
        if (name.empty()) name = "(unnamed)";
        // Roots have depth 1, so level 64 is still built and level 65 is refused.
        if (depth > kMaxObjectDepth) {
            error(parent_path + "/" + name, "objects are nested deeper than " +
                                                std::to_string(kMaxObjectDepth) +
                                                " levels; this one and its children are left out");
            // Null is returned before any component is queued, so pending never points into an
            // object that was dropped.
            return nullptr;
        }
        std::string path = parent_path + "/" + name;
        auto obj = std::make_unique<Object>(name);
        // Components and children are handled after this loop, whatever the order of the keys in
        // the file.
        for (auto& [key, value] : desc.items()) {
            if (key == "name" || key == "components" || key == "children") continue;
            if (key == "tag") {
                if (value.is_string())
                    obj->set_tag(value.get<std::string>());
                else
                    error(path, "tag must be a text");
            } else if (key == "active") {
                // Stored directly in the member, so no activation step runs while the tree is half
                // built.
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
        if (desc.contains("components")) {
            const json& comps = desc["components"];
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
                    // load_fields uses this pointer without a null check, so it must be set before
                    // the component is queued.
                    comp->class_info_ = registry.find(cls);
                    if (c.contains("enabled")) {
                        if (c["enabled"].is_boolean())
                            comp->enabled_ = c["enabled"].get<bool>();
                        else
                            error(path, cls + ".enabled must be true or false");
                    }
                    // Ownership passes to the object here; the raw pointer is kept for the second
                    // pass.
                    Component* raw = obj->attach(std::move(comp));
                    pending.push_back({raw, &c});
                }
        }
        if (desc.contains("children")) {
            const json& kids = desc["children"];
            if (!kids.is_array())
                error(path, "children must be a list");
            else
                for (auto& k : kids)
                    if (auto child = make(k, path, depth + 1)) {
                        // The child is linked by hand. Objects live on the heap, so this pointer
                        // stays valid when obj itself is moved into its parent's list.
                        child->parent_ = obj.get();
                        // The position in the world depends on the parent, which has only just
                        // been set.
                        child->mark_world_stale();
                        obj->children_.push_back(std::move(child));
                    }
        }
        return obj;
    }

    // The second pass. Fields that the data does not mention keep the values the component's
    // constructor gave them.
    void load_fields() {
        LoadContext base;
        base.registry = &registry;
        base.file = file.file;
        base.errors = &errors;
        // When several roots share a name, the first one in file order is found.
        base.find_root = [this](std::string_view name) -> Object* {
            for (auto& r : *roots)
                if (r->name() == name) return r.get();
            return nullptr;
        };
        const Content* c = &content;
        base.template_exists = [c, this](const std::string& n) {
            // Recorded before the check, so a missing template is listed too.
            templates_used.push_back(n);
            return c->has_template(n);
        };
        for (auto& p : pending) {
            const ClassInfo* info = p.component->class_info();
            // A fresh copy for each component, so the owner and field name of one never show up in
            // the errors of another.
            LoadContext ctx = base;
            ctx.owner = &p.component->object();
            for (auto& [key, value] : p.data->items()) {
                if (key == "class" || key == "enabled") continue;
                ctx.field = info->name + "." + key;
                const FieldInfo* f = info->fields.find(key);
                if (!f) {
                    // The message names the field and class itself, so the context's field path is
                    // emptied first.
                    ctx.field.clear();
                    ctx.error("unknown field \"" + key + "\" of " + info->name);
                    continue;
                }
                // The accessors cast the void pointer back to Component* before going to the
                // concrete class, so exactly a Component* must be passed here.
                f->type->load(value, f->access(p.component), ctx);
            }
        }
    }
};

// Returns whatever could be built together with the errors, so a caller must look at the errors to
// know whether the result is complete. The objects are not activated.
BuildResult build_objects(const ParsedScene& data, const Registry& registry,
                          const Content& content) {
    BuildResult out;
    // The builder writes straight into out, so the early return below still carries its error.
    ObjectBuilder b{data, registry, content, out.errors, {}, &out.roots, out.templates_used};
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
        // A scene without this entry is simply empty, which is no error.
        if (!j["objects"].is_array())
            b.error("/", "objects must be a list");
        else
            for (auto& desc : j["objects"])
                if (auto o = b.make(desc, "")) out.roots.push_back(std::move(o));
    }
    // Runs only once all roots are in place: a field on the first root that names "/B" finds B
    // even if it is the last object in the file.
    b.load_fields();
    return out;
}

std::vector<LoadError> validate_content(Content& content, const Registry& registry) {
    std::vector<LoadError> all;
    // The built objects are destroyed when this returns; only the errors and the template names
    // outlive it.
    auto check = [&](const std::shared_ptr<ParsedScene>& parsed) {
        if (!parsed) return std::vector<std::string>{};
        BuildResult r = build_objects(*parsed, registry, content);
        all.insert(all.end(), r.errors.begin(), r.errors.end());
        return r.templates_used;
    };
    for (auto& name : content.build_scenes())
        if (!name.empty()) check(content.scene(name));
    for (auto& name : content.test_scenes()) check(content.scene(name));
    // Which templates each template names. A template that can reach itself would place copies
    // of itself without end the moment a component places what it names.
    std::map<std::string, std::vector<std::string>> names;
    for (auto& name : content.templates()) names[name] = check(content.template_data(name));
    std::map<std::string, int> state;  // 1 on the current path, 2 done
    std::vector<std::string> path;
    // Depth-first search along the names. If A names B, B names C and C names B, the path at C is
    // A, B, C; B is still on it, so the text becomes "B -> C -> B", without A, which only leads
    // into the loop.
    std::function<void(const std::string&)> visit = [&](const std::string& t) {
        state[t] = 1;
        path.push_back(t);
        for (const auto& next : names[t]) {
            // Skips names that are no known template; this also keeps names[...] from adding
            // entries while the loop below walks the map.
            if (!names.count(next)) continue;
            // Only state 1 means a loop. Reaching a template in state 2 again just means that two
            // templates share it.
            if (state[next] == 1) {
                std::string loop;
                auto from = std::find(path.begin(), path.end(), next);
                for (auto it = from; it != path.end(); ++it) loop += *it + " -> ";
                auto parsed = content.template_data(next);
                all.push_back({parsed ? parsed->file : next, "/",
                               "template \"" + next + "\" places itself (" + loop + next + ")"});
            } else if (state[next] == 0) {
                visit(next);
            }
        }
        // Must go together with state 2: the search for the start of a loop relies on every
        // template in state 1 being on the path.
        path.pop_back();
        state[t] = 2;
    };
    for (auto& [name, _] : names)
        if (state[name] == 0) visit(name);
    // File problems last, so each appears once, even when a file was asked for twice.
    for (auto& e : content.file_errors()) all.push_back(e);
    return all;
}

// Calls visit with the file, the object path and the component's JSON for each component whose
// class is exactly cls. Lists of the wrong kind are passed over without an error.
void for_each_component_data(
    Content& content, const std::string& cls,
    const std::function<void(const std::string&, const std::string&, const json&)>& visit) {
    // Set by each before it walks a file and read by walk when it calls visit.
    std::string file;
    std::function<void(const json&, const std::string&)> walk = [&](const json& o,
                                                                    const std::string& parent) {
        if (!o.is_object()) return;
        std::string path = parent + "/" + o.value("name", std::string("(unnamed)"));
        if (auto comps = o.find("components"); comps != o.end() && comps->is_array())
            for (const auto& c : *comps)
                if (c.is_object() && c.value("class", "") == cls) visit(file, path, c);
        if (auto kids = o.find("children"); kids != o.end() && kids->is_array())
            for (const auto& k : *kids) walk(k, path);
    };
    auto each = [&](const std::shared_ptr<ParsedScene>& parsed) {
        if (!parsed) return;
        file = parsed->file;
        const json& d = parsed->data;
        if (auto objs = d.find("objects"); objs != d.end() && objs->is_array())
            for (const auto& o : *objs) walk(o, "");
        // Scenes and templates go through the same code: whichever of the two entries is there
        // gets walked.
        if (auto obj = d.find("object"); obj != d.end()) walk(*obj, "");
    };
    for (auto& name : content.build_scenes())
        if (!name.empty()) each(content.scene(name));
    for (auto& name : content.test_scenes()) each(content.scene(name));
    for (auto& name : content.templates()) each(content.template_data(name));
}

// Gives "file: path: message"; an empty object path is shown as "/".
std::string format_error(const LoadError& e) {
    return e.file + ": " + (e.object_path.empty() ? std::string("/") : e.object_path) + ": " +
           e.message;
}

}  // namespace engine
