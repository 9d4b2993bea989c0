#include "Script.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <regex>
#include <sstream>

#include "Selector.h"
#include "platform/anim/Animator.h"
#include "platform/input/Input.h"
#include "platform/ui/Ui.h"

using namespace engine;

namespace {

std::map<std::string, ScriptCommand>& extra_commands() {
    static std::map<std::string, ScriptCommand> m;
    return m;
}
std::map<std::string, ScriptReader>& extra_readers() {
    static std::map<std::string, ScriptReader> m;
    return m;
}

std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

bool parse_int(const std::string& s, long long& out) {
    if (s.empty()) return false;
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool parse_double(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return end == s.c_str() + s.size() && std::isfinite(out);
}

std::string number_text(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

std::string bool_text(bool b) {
    return b ? "true" : "false";
}

// An expectation written as one quoted text compares with the text inside the quotes.
std::string unquote(const std::string& expected) {
    ScriptArgs a(expected);
    if (a.ok() && a.remaining() == 1 && a.peek()->quoted) return a.peek()->text;
    return expected;
}

// A literal or a selector, as an operation argument or a value to set.
Value parse_value(Engine& eng, const ScriptArgs::Token& t, bool allow_bool, std::string& error) {
    if (t.quoted) return Value::text(t.text);
    long long i;
    double d;
    if (parse_int(t.text, i)) return Value::integer(i);
    if (parse_double(t.text, d)) return Value::number(d);
    if (t.text == "none") return Value::none();
    if (allow_bool && (t.text == "true" || t.text == "false"))
        return Value::boolean(t.text == "true");
    Selected s = select(eng, t.text);
    if (s.kind == Selected::Kind::nothing) {
        error = s.error.empty() ? "nothing at " + t.text : s.error;
        return Value::none();
    }
    if (s.kind == Selected::Kind::component)
        return Value::component(WeakRef<Component>(s.component));
    if (Object* o = s.as_object()) return Value::object(ObjRef(o));
    return s.read();
}

Selected need(Engine& eng, ScriptArgs& args, std::string& error) {
    auto t = args.next();
    if (!t) {
        error = "a selector is missing";
        return {};
    }
    Selected s = select(eng, t->text);
    if (s.kind == Selected::Kind::nothing && error.empty())
        error = s.error.empty() ? t->text + " is none" : s.error;
    return s;
}

Object* need_object(Engine& eng, ScriptArgs& args, std::string& error) {
    Selected s = need(eng, args, error);
    if (!error.empty()) return nullptr;
    Object* o = s.as_object();
    if (!o) error = s.text() + " is not an object";
    return o;
}

void dump_tree(std::ostream& out, const Object& o, int depth) {
    out << std::string(depth * 2, ' ') << o.name();
    if (!o.tag().empty()) out << " [" << o.tag() << "]";
    if (!o.active_self())
        out << " (inactive)";
    else if (!o.active_in_hierarchy())
        out << " (hidden by a parent)";
    for (auto& c : o.components()) {
        out << " <" << c->class_name();
        if (!c->enabled()) out << " disabled";
        out << ">";
    }
    out << "\n";
    for (size_t i = 0; i < o.child_count(); ++i) dump_tree(out, *o.child(i), depth + 1);
}

std::string event_text(const AnalyticsEvent& e) {
    std::string out = e.name;
    for (auto& [k, v] : e.entries) {
        out += " " + k + "=";
        if (auto* i = std::get_if<std::int64_t>(&v))
            out += std::to_string(*i);
        else if (auto* d = std::get_if<double>(&v))
            out += number_text(*d);
        else
            out += std::get<std::string>(v);
    }
    return out;
}

}  // namespace

void add_script_command(const std::string& name, ScriptCommand command) {
    extra_commands()[name] = std::move(command);
}

void add_script_reader(const std::string& name, ScriptReader reader) {
    extra_readers()[name] = std::move(reader);
}

// --- Words of a line -----------------------------------------------------------------------

ScriptArgs::ScriptArgs(std::string line) : line_(std::move(line)) {
    size_t i = 0;
    while (i < line_.size()) {
        while (i < line_.size() && std::isspace(static_cast<unsigned char>(line_[i]))) ++i;
        if (i >= line_.size()) break;
        Token t;
        t.start = i;
        if (line_[i] == '"') {
            t.quoted = true;
            ++i;
            bool closed = false;
            while (i < line_.size()) {
                char c = line_[i++];
                if (c == '\\' && i < line_.size()) {
                    char n = line_[i++];
                    t.text += n == 'n' ? '\n' : n;
                } else if (c == '"') {
                    closed = true;
                    break;
                } else {
                    t.text += c;
                }
            }
            if (!closed) error_ = "a quoted text is not closed";
        } else {
            while (i < line_.size() && !std::isspace(static_cast<unsigned char>(line_[i])))
                t.text += line_[i++];
        }
        tokens_.push_back(std::move(t));
    }
}

std::optional<ScriptArgs::Token> ScriptArgs::next() {
    if (done()) return std::nullopt;
    return tokens_[pos_++];
}

std::string ScriptArgs::rest() {
    if (done()) return "";
    std::string r = trim(line_.substr(tokens_[pos_].start));
    pos_ = tokens_.size();
    return r;
}

// --- Runner --------------------------------------------------------------------------------

void register_script_extensions();

ScriptRunner::ScriptRunner(Game& game, std::ostream& out, std::ostream& err)
    : game_(game), out_(out), err_(err) {
    register_script_extensions();
}

int ScriptRunner::run(std::istream& in) {
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::string error = execute(line);
        if (!error.empty()) {
            err_ << "script failed at line " << number << ": " << trim(line) << "\n  " << error
                 << "\n";
            return 1;
        }
    }
    return 0;
}

std::string ScriptRunner::substitute(const std::string& line, std::string& error) const {
    static const std::regex var(R"(\$([A-Za-z_][A-Za-z0-9_]*)([+-][0-9]+)?)");
    std::string out;
    auto begin = std::sregex_iterator(line.begin(), line.end(), var);
    size_t last = 0;
    for (auto it = begin; it != std::sregex_iterator(); ++it) {
        const auto& m = *it;
        out += line.substr(last, m.position() - last);
        last = m.position() + m.length();
        auto found = vars_.find(m[1].str());
        if (found == vars_.end()) {
            error = "$" + m[1].str() + " was never set with let";
            return line;
        }
        if (m[2].matched) {
            long long base, delta;
            if (!parse_int(found->second, base)) {
                error = "$" + m[1].str() + " is \"" + found->second + "\", not an integer";
                return line;
            }
            parse_int(m[2].str().substr(m[2].str()[0] == '+' ? 1 : 0), delta);
            out += std::to_string(base + delta);
        } else {
            out += found->second;
        }
    }
    out += line.substr(last);
    return out;
}

bool ScriptRunner::run_until(double seconds, const std::function<bool()>& condition) {
    long long frames = static_cast<long long>(seconds * game_.fps() + 0.5);
    if (condition && condition()) return true;
    for (long long i = 0; i < frames; ++i) {
        if (game_.quit_requested()) break;
        game_.step();
        if (condition && condition()) return true;
    }
    return !condition;
}

bool ScriptRunner::matches(const std::string& actual_in, const std::string& expected_in) {
    std::string expected = expected_in, actual = actual_in;
    std::string op = "==";
    for (const char* o : {"<=", ">=", "!=", "<", ">"}) {
        std::string p = o;
        if (expected.rfind(p, 0) == 0) {
            op = p;
            expected = trim(expected.substr(p.size()));
            break;
        }
    }
    double a, e;
    bool numeric = parse_double(actual, a) && parse_double(expected, e);
    if (actual == "true" || actual == "false") numeric = false;
    if (numeric) {
        constexpr double eps = 1e-4;
        if (op == "==") return std::fabs(a - e) <= eps;
        if (op == "!=") return std::fabs(a - e) > eps;
        if (op == "<") return a < e - eps;
        if (op == "<=") return a <= e + eps;
        if (op == ">") return a > e + eps;
        if (op == ">=") return a >= e - eps;
    }
    if (op != "==" && op != "!=") return false;
    // Several numbers (a position): compare each within the tolerance.
    std::istringstream as(actual), es(expected);
    std::vector<double> av, ev;
    std::string w;
    bool all_numbers = true;
    while (as >> w) all_numbers = all_numbers && parse_double(w, a) && (av.push_back(a), true);
    while (es >> w) all_numbers = all_numbers && parse_double(w, e) && (ev.push_back(e), true);
    bool equal;
    if (all_numbers && av.size() > 1 && av.size() == ev.size()) {
        equal = true;
        for (size_t i = 0; i < av.size(); ++i) equal = equal && std::fabs(av[i] - ev[i]) <= 1e-4;
    } else {
        equal = actual == expected;
    }
    return op == "==" ? equal : !equal;
}

std::string ScriptRunner::read(ScriptArgs& args, std::string& error) {
    Engine& eng = game_.engine();
    auto what = args.next();
    if (!what) {
        error = "what to read is missing";
        return "";
    }
    const std::string& w = what->text;
    if (w == "pref") {
        auto key = args.next();
        if (!key) {
            error = "pref needs a key";
            return "";
        }
        auto v = game_.store().get(key->text);
        if (!v) return "absent";
        if (auto* i = std::get_if<std::int32_t>(&*v)) return std::to_string(*i);
        if (auto* f = std::get_if<float>(&*v)) return number_text(*f);
        return std::get<std::string>(*v);
    }
    if (w == "scene") return eng.scene_name();
    if (w == "sceneindex") return std::to_string(eng.scene_build_index());
    if (w == "timescale") return number_text(eng.time_scale());
    if (w == "time") return number_text(eng.time());
    if (w == "quit") return bool_text(game_.quit_requested());
    if (w == "events") {
        auto* a = game_.analytics();
        return std::to_string(a ? a->events().size() : 0);
    }
    if (w == "event") {
        auto* a = game_.analytics();
        if (!a || a->events().empty()) return "none";
        return event_text(a->events().back());
    }
    if (w == "ads") {
        auto kind = args.next();
        auto* ads = game_.headless_ads();
        if (!kind || !ads) {
            error = "ads needs interstitial, banner or rewarded";
            return "";
        }
        if (kind->text == "interstitial") return std::to_string(ads->interstitials);
        if (kind->text == "banner") return std::to_string(ads->banners);
        if (kind->text == "rewarded") return std::to_string(ads->rewarded_requests);
        if (kind->text == "pending") return bool_text(ads->rewarded_pending());
        error = "ads needs interstitial, banner, rewarded or pending";
        return "";
    }
    if (w == "exists") {
        auto t = args.next();
        if (!t) {
            error = "exists needs a selector";
            return "";
        }
        Selected s = select(eng, t->text);
        if (s.kind == Selected::Kind::nothing) return "false";
        if (s.kind == Selected::Kind::value) return bool_text(s.as_object() || s.as_component());
        return "true";
    }
    if (w == "field") {
        Selected s = need(eng, args, error);
        if (!error.empty()) return "";
        return s.text();
    }
    if (w == "active" || w == "shown" || w == "tag" || w == "position" || w == "pressable" ||
        w == "text" || w == "fill" || w == "controller" || w == "param" || w == "enabled") {
        auto t = args.peek() ? *args.peek() : ScriptArgs::Token{};
        Selected s = need(eng, args, error);
        if (!error.empty()) return "";
        // Texts may also be read from a text field (a label's reference resolves to its object).
        if (w == "text" && s.kind == Selected::Kind::value && s.type->kind() == engine::Kind::text)
            return s.text();
        if (w == "enabled") {
            Component* c = s.as_component();
            if (!c) {
                error = t.text + " is not a component";
                return "";
            }
            return bool_text(c->enabled());
        }
        Object* o = s.as_object();
        if (!o) {
            error = s.text() + " is not an object";
            return "";
        }
        if (w == "active") return bool_text(o->active_self());
        if (w == "shown") return bool_text(o->active_in_hierarchy());
        if (w == "tag") return o->tag();
        if (w == "position") {
            Vec3 p = o->position();
            return number_text(p.x) + " " + number_text(p.y) + " " + number_text(p.z);
        }
        if (w == "pressable") {
            auto* b = o->get_component<Button>();
            if (!b) {
                error = o->path() + " has no Button";
                return "";
            }
            return bool_text(b->pressable() && b->enabled());
        }
        if (w == "text") {
            if (auto* tx = o->get_component<Text>()) return tx->text;
            if (auto* te = o->get_component<TextEntry>()) return te->text;
            error = o->path() + " has no Text or TextEntry";
            return "";
        }
        if (w == "fill") {
            auto* img = o->get_component<Image>();
            if (!img) {
                error = o->path() + " has no Image";
                return "";
            }
            return number_text(img->fill());
        }
        auto* anim = o->get_component<Animator>();
        if (!anim) {
            error = o->path() + " has no Animator";
            return "";
        }
        if (w == "controller") return bool_text(anim->enabled());
        auto name = args.next();
        if (!name) {
            error = "param needs a parameter name";
            return "";
        }
        return bool_text(anim->get_bool(name->text));
    }
    if (auto it = extra_readers().find(w); it != extra_readers().end())
        return it->second(*this, args, error);
    error = "cannot read \"" + w + "\"";
    return "";
}

std::string ScriptRunner::execute(const std::string& raw) {
    std::string line = trim(raw);
    if (line.empty() || line[0] == '#') return "";
    std::string error;
    line = substitute(line, error);
    if (!error.empty()) return error;
    ScriptArgs args(line);
    if (!args.ok()) return args.error();
    auto cmd_tok = args.next();
    const std::string cmd = cmd_tok->text;
    Engine& eng = game_.engine();

    auto number_arg = [&](const char* what, double& out) -> bool {
        auto t = args.next();
        if (!t || !parse_double(t->text, out)) {
            error = std::string(cmd) + " needs " + what;
            return false;
        }
        return true;
    };

    if (cmd == "seed") {
        double n;
        if (!number_arg("a number", n)) return error;
        eng.seed(static_cast<std::uint64_t>(n));
        return "";
    }
    if (cmd == "fps") {
        double n;
        if (!number_arg("a frame rate", n)) return error;
        if (n < 1 || n > 1000) return "fps must be between 1 and 1000";
        game_.set_fps(static_cast<int>(n));
        return "";
    }
    if (cmd == "scene") {
        auto t = args.next();
        if (!t) return "scene needs a build index or a name";
        long long index;
        bool ok = parse_int(t->text, index) ? eng.load_scene_now(static_cast<int>(index))
                                            : eng.load_scene_now(t->text);
        return ok ? "" : "scene " + t->text + " could not be loaded";
    }
    if (cmd == "run") {
        double seconds;
        if (!number_arg("seconds", seconds)) return error;
        if (args.done()) {
            run_until(seconds, nullptr);
            return "";
        }
        auto until = args.next();
        if (until->text != "until") return "run SECONDS [until WHAT EXPECTED]";
        // Remember where the expectation starts; it is read again after every frame.
        std::string expect_line = args.rest();
        std::string last_actual, read_error;
        bool held = run_until(seconds, [&] {
            ScriptArgs a(expect_line);
            read_error.clear();
            last_actual = read(a, read_error);
            return read_error.empty() && matches(last_actual, unquote(a.rest()));
        });
        if (!read_error.empty()) return read_error;
        if (!held)
            return "did not happen within " + number_text(seconds) + " s (actual: " + last_actual +
                   ")";
        return "";
    }
    if (cmd == "frames") {
        double n;
        if (!number_arg("a frame count", n)) return error;
        for (long long i = 0; i < static_cast<long long>(n) && !game_.quit_requested(); ++i)
            game_.step();
        return "";
    }
    if (cmd == "press") {
        Object* o = need_object(eng, args, error);
        if (!o) return error;
        auto* b = o->get_component<Button>();
        if (!b) return o->path() + " has no Button";
        if (!o->active_in_hierarchy()) return o->path() + " is not shown";
        if (!b->pressable() || !b->enabled()) return o->path() + " is not pressable";
        b->click();
        return "";
    }
    if (cmd == "call") {
        auto target = args.next();
        auto op = args.next();
        if (!target || !op) return "call CLASS OP [ARG] or call SEL:CLASS OP [ARG]";
        Value arg;
        if (auto a = args.next()) {
            arg = parse_value(eng, *a, false, error);
            if (!error.empty()) return error;
        }
        std::string cls = target->text;
        Component* comp = nullptr;
        const ClassInfo* info = nullptr;
        if (size_t colon = cls.rfind(':');
            colon != std::string::npos && cls.substr(0, 4) != "tag:") {
            Selected s = select(eng, cls);
            comp = s.as_component();
            if (!comp) return s.error.empty() ? cls + " is not a component" : s.error;
            info = comp->class_info();
        } else {
            info = Registry::global().find(cls);
            if (!info) {
                Selected s = select(eng, cls);
                comp = s.as_component();
                if (!comp) return "no class " + cls;
                info = comp->class_info();
            }
        }
        const OpInfo* o = info ? info->find_op(op->text) : nullptr;
        if (!o) return (info ? info->name : cls) + " has no operation " + op->text;
        if (!arg_fits(o->param, arg))
            return info->name + "." + op->text + " takes " + arg_kind_name(o->param) + ", given " +
                   kind_name(arg.kind);
        if (!o->class_wide && !comp) {
            Selected s = select(eng, info->name);
            comp = s.as_component();
            if (!comp) return s.error.empty() ? "no " + info->name + " in the scene" : s.error;
        }
        o->call(comp, arg);
        return "";
    }
    if (cmd == "set") {
        Selected s = need(eng, args, error);
        if (!error.empty()) return error;
        auto v = args.next();
        if (!v) return "set SEL VALUE";
        if (s.kind != Selected::Kind::value)
            return "set writes a field; " + s.text() + " is not one";
        Value value = parse_value(eng, *v, true, error);
        if (!error.empty()) return error;
        if (!s.type->assign(s.value, value))
            return "a " + s.type->type_name() + " cannot take " + v->text;
        return "";
    }
    if (cmd == "type") {
        Object* o = need_object(eng, args, error);
        if (!o) return error;
        auto t = args.next();
        if (!t) return "type SEL \"TEXT\"";
        if (auto* te = o->get_component<TextEntry>())
            te->set_text(t->text);
        else if (auto* tx = o->get_component<Text>())
            tx->text = t->text;
        else
            return o->path() + " has no TextEntry or Text";
        return "";
    }
    if (cmd == "show" || cmd == "hide") {
        Object* o = need_object(eng, args, error);
        if (!o) return error;
        if (cmd == "hide") {
            o->set_active(false);
            return "";
        }
        std::vector<Object*> chain;
        for (Object* p = o; p; p = p->parent()) chain.push_back(p);
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->set_active(true);
        return "";
    }
    if (cmd == "pref") {
        auto sub = args.next();
        auto key = args.next();
        if (!sub || !key) return "pref set NAME int|float|string VALUE, or pref del NAME";
        if (sub->text == "del") {
            game_.store().delete_key(key->text);
            return "";
        }
        auto type = args.next();
        auto value = args.next();
        if (sub->text != "set" || !type || !value) return "pref set NAME int|float|string VALUE";
        if (type->text == "int") {
            long long i;
            if (!parse_int(value->text, i) || i < INT32_MIN || i > INT32_MAX)
                return value->text + " is not a 32-bit integer";
            game_.store().set_int(key->text, static_cast<std::int32_t>(i));
        } else if (type->text == "float") {
            double d;
            if (!parse_double(value->text, d)) return value->text + " is not a number";
            game_.store().set_float(key->text, static_cast<float>(d));
        } else if (type->text == "string") {
            game_.store().set_string(key->text, value->text);
        } else {
            return "pref types are int, float and string";
        }
        return "";
    }
    if (cmd == "let") {
        auto name = args.next();
        if (!name || args.done()) return "let NAME SEL-OR-VALUE";
        const auto* next = args.peek();
        long long i;
        double d;
        std::string value;
        if (args.remaining() == 1 &&
            (next->quoted || parse_int(next->text, i) || parse_double(next->text, d))) {
            value = args.next()->text;
        } else if (args.remaining() == 1 && !extra_readers().count(next->text) &&
                   next->text != "scene" && next->text != "timescale" && next->text != "events" &&
                   next->text != "event" && next->text != "time") {
            Selected s = need(eng, args, error);
            if (!error.empty()) return error;
            value = s.text();
        } else {
            value = read(args, error);
            if (!error.empty()) return error;
        }
        vars_[name->text] = value;
        return "";
    }
    if (cmd == "print") {
        std::string what = args.rest();
        ScriptArgs a(what);
        std::string value = read(a, error);
        if (!error.empty()) return error;
        out_ << what << " = " << value << "\n";
        return "";
    }
    if (cmd == "expect") {
        std::string actual = read(args, error);
        if (!error.empty()) return error;
        // Checked before unquoting, so that "" can expect an empty text.
        const std::string written = args.rest();
        if (written.empty()) return "expect WHAT EXPECTED: the expected value is missing";
        std::string expected = unquote(written);
        if (!matches(actual, expected)) return "expected " + expected + ", actual: " + actual;
        return "";
    }
    if (cmd == "ad") {
        auto what = args.next();
        auto* ads = game_.headless_ads();
        if (!what || (what->text != "complete" && what->text != "skip")) return "ad complete|skip";
        if (!ads) return "no headless ad layer";
        if (!ads->finish_rewarded(what->text == "complete")) return "no rewarded video is pending";
        return "";
    }
    if (cmd == "touch") {
        auto phase = args.next();
        double x, y;
        if (!phase) return "touch begin|move|end X Y";
        if (!number_arg("X", x) || !number_arg("Y", y)) return error;
        Input& in = Input::get();
        Vec3 p{static_cast<float>(x), static_cast<float>(y), 0};
        if (phase->text == "begin")
            in.touch_begin(0, p);
        else if (phase->text == "move")
            in.touch_move(0, p);
        else if (phase->text == "end")
            in.touch_end(0, p);
        else
            return "touch begin|move|end X Y";
        return "";
    }
    if (cmd == "move") {
        Object* o = need_object(eng, args, error);
        if (!o) return error;
        auto to = args.next();
        if (!to || to->text != "to") return "move SEL to SEL";
        Object* dest = need_object(eng, args, error);
        if (!dest) return error;
        o->set_position(dest->position());
        o->set_rotation(dest->rotation());
        return "";
    }
    if (cmd == "tree") {
        if (args.done()) {
            out_ << "scene " << eng.scene_name() << " (" << eng.scene_build_index() << ")\n";
            for (auto& r : eng.scene().roots()) dump_tree(out_, *r, 0);
            return "";
        }
        Object* o = need_object(eng, args, error);
        if (!o) return error;
        dump_tree(out_, *o, 0);
        return "";
    }
    if (auto it = extra_commands().find(cmd); it != extra_commands().end())
        return it->second(*this, args);
    return "unknown command \"" + cmd + "\"";
}
