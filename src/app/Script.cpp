#include "Script.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <regex>
#include <sstream>

#include "Selector.h"
#include "platform/anim/Animator.h"
#include "platform/input/Input.h"
#include "platform/ui/Ui.h"
#include "platform/ui/UiInput.h"

using namespace engine;

namespace {

std::map<std::string, ScriptCommandEntry>& command_table() {
    static std::map<std::string, ScriptCommandEntry> m;
    return m;
}
std::map<std::string, ScriptReaderEntry>& reader_table() {
    static std::map<std::string, ScriptReaderEntry> m;
    return m;
}

// Every kind of white space, form feeds and vertical tabs included, as the word splitter sees it.
constexpr const char* kSpace = " \t\r\n\f\v";

std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(kSpace);
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(kSpace);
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

void add_script_command(const std::string& name, std::string usage, std::string help,
                        ScriptCommand command) {
    command_table()[name] = {std::move(usage), std::move(help), std::move(command)};
}

void add_script_reader(const std::string& name, std::string usage, std::string help,
                       ScriptReader reader) {
    reader_table()[name] = {std::move(usage), std::move(help), std::move(reader)};
}

void register_script_extensions();

namespace {
void register_builtin_script_commands();

void fill_script_table() {
    static bool done = false;
    if (done) return;
    done = true;
    register_builtin_script_commands();
    register_script_extensions();
}
}  // namespace

const std::map<std::string, ScriptCommandEntry>& script_commands() {
    fill_script_table();
    return command_table();
}

const std::map<std::string, ScriptReaderEntry>& script_readers() {
    fill_script_table();
    return reader_table();
}

void print_script_help(std::ostream& out) {
    auto column = [&out](const std::string& usage, const std::string& help) {
        out << "  " << usage;
        if (usage.size() < 38)
            out << std::string(38 - usage.size(), ' ');
        else
            out << "\n" << std::string(40, ' ');
        out << help << "\n";
    };
    out << "Commands (one a line; # starts a comment):\n";
    for (auto& [name, e] : script_commands()) column(e.usage, e.help);
    out << "\nWhat print, expect, let and run ... until read (WHAT):\n";
    for (auto& [name, e] : script_readers()) column(e.usage, e.help);
    out << "\nEXPECTED may start with <, <=, >, >= or !=; numbers compare within 1e-4.\n"
           "Selectors (SEL), values and $NAME substitution: docs/automation.md.\n";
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

ScriptRunner::ScriptRunner(Game& game, std::ostream& out, std::ostream& err)
    : game_(game), out_(out), err_(err) {
    fill_script_table();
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
            long long base = 0, delta = 0, sum = 0;
            if (!parse_int(found->second, base)) {
                error = "$" + m[1].str() + " is \"" + found->second + "\", not an integer";
                return line;
            }
            const std::string offset = m[2].str();
            if (!parse_int(offset.substr(offset[0] == '+' ? 1 : 0), delta) ||
                __builtin_add_overflow(base, delta, &sum)) {
                error = "$" + m[1].str() + offset + " is out of the integer range";
                return line;
            }
            out += std::to_string(sum);
        } else {
            out += found->second;
        }
    }
    out += line.substr(last);
    return out;
}

std::string ScriptRunner::check_seconds(const std::string& what, double seconds) {
    if (!std::isfinite(seconds) || seconds < 0 || seconds > kMaxSeconds)
        return what + ": the seconds must be between 0 and " + number_text(kMaxSeconds);
    return "";
}

bool ScriptRunner::run_until(double seconds, const std::function<bool()>& condition) {
    if (!(seconds >= 0)) seconds = 0;
    if (seconds > kMaxSeconds) seconds = kMaxSeconds;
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

bool ScriptRunner::read_matches(const std::string& actual, const std::string& expected) const {
    if (read_number_.empty()) return matches(actual, expected);
    // "!= X" holds when neither form is X; any other expectation when either form meets it.
    if (expected.rfind("!=", 0) == 0)
        return matches(actual, expected) && matches(read_number_, expected);
    return matches(actual, expected) || matches(read_number_, expected);
}

std::string ScriptRunner::read(ScriptArgs& args, std::string& error) {
    read_number_.clear();
    auto what = args.next();
    if (!what) {
        error = "what to read is missing";
        return "";
    }
    const auto& readers = script_readers();
    if (auto it = readers.find(what->text); it != readers.end())
        return it->second.read(*this, args, error);
    error = "cannot read \"" + what->text + "\"";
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
    auto first = args.next();
    if (!first) return "nothing is left of the line after substituting its $ values";
    const std::string cmd = first->text;
    const auto& commands = script_commands();
    if (auto it = commands.find(cmd); it != commands.end()) return it->second.run(*this, args);
    return "unknown command \"" + cmd + "\"";
}

// --- Built-in commands and readers ---------------------------------------------------------

namespace {

bool number_arg(ScriptArgs& args, const char* cmd, const char* what, double& out,
                std::string& error) {
    auto t = args.next();
    if (!t || !parse_double(t->text, out)) {
        error = std::string(cmd) + " needs " + what;
        return false;
    }
    return true;
}

// The readers that look at one object (or, for `enabled`, one component).
std::string read_object(const std::string& w, ScriptRunner& runner, ScriptArgs& args,
                        std::string& error) {
    Engine& eng = runner.game().engine();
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
    if (w == "tappable") {
        std::string why =
            ui::why_not_tappable(eng.scene(), *o, ui::kScriptWidth, ui::kScriptHeight);
        return why.empty() ? "true" : why;
    }
    if (w == "overlaps") {
        Selected other = need(eng, args, error);
        if (!error.empty()) return "";
        Object* b = other.as_object();
        if (!b) {
            error = other.text() + " is not an object";
            return "";
        }
        auto items = ui::layout_ui(eng.scene(), ui::kScriptWidth, ui::kScriptHeight);
        const ui::UiItem* ia = ui::item_of(items, o);
        const ui::UiItem* ib = ui::item_of(items, b);
        if (!ia || !ib) {
            error = (ia ? b : o)->path() + " is not on a shown canvas";
            return "";
        }
        const ui::Rect ra = ia->shown(), rb = ib->shown();
        return bool_text(ra.x < rb.x + rb.w && rb.x < ra.x + ra.w && ra.y < rb.y + rb.h &&
                         rb.y < ra.y + ra.h);
    }
    if (w == "text") {
        // A text entry draws its text with a label of its own: what was typed is the entry's.
        if (auto* te = o->get_component<TextEntry>()) return te->text;
        if (auto* tx = o->get_component<Text>()) return tx->text;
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

void register_builtin_readers() {
    add_script_reader("pref", "pref NAME", "the saved value, or absent",
                      [](ScriptRunner& r, ScriptArgs& args, std::string& error) -> std::string {
                          auto key = args.next();
                          if (!key) {
                              error = "pref needs a key";
                              return "";
                          }
                          auto v = r.game().store().get(key->text);
                          if (!v) return "absent";
                          if (auto* i = std::get_if<std::int32_t>(&*v)) return std::to_string(*i);
                          if (auto* f = std::get_if<float>(&*v)) return number_text(*f);
                          return std::get<std::string>(*v);
                      });
    add_script_reader(
        "scene", "scene", "the active scene's name",
        [](ScriptRunner& r, ScriptArgs&, std::string&) { return r.game().engine().scene_name(); });
    add_script_reader("sceneindex", "sceneindex", "the active scene's build index",
                      [](ScriptRunner& r, ScriptArgs&, std::string&) {
                          return std::to_string(r.game().engine().scene_build_index());
                      });
    add_script_reader("timescale", "timescale", "the global time scale",
                      [](ScriptRunner& r, ScriptArgs&, std::string&) {
                          return number_text(r.game().engine().time_scale());
                      });
    add_script_reader("time", "time", "scaled seconds since launch",
                      [](ScriptRunner& r, ScriptArgs&, std::string&) {
                          return number_text(r.game().engine().time());
                      });
    add_script_reader("backkey", "backkey",
                      "the button the back key would press now (the top-most uncovered one with "
                      "a BackKey), or none",
                      [](ScriptRunner& r, ScriptArgs&, std::string&) -> std::string {
                          auto items = ui::layout_ui(r.game().engine().scene(), ui::kScriptWidth,
                                                     ui::kScriptHeight);
                          Object* o = ui::back_button(items);
                          return o ? o->path() : "none";
                      });
    add_script_reader(
        "panels", "panels",
        "the panels on show, bottom to top (shown images with something on them "
        "covering at least a fifth of the screen, outermost only; no dialogs), or "
        "none",
        [](ScriptRunner& r, ScriptArgs&, std::string&) -> std::string {
            auto items =
                ui::layout_ui(r.game().engine().scene(), ui::kScriptWidth, ui::kScriptHeight);
            std::string out;
            for (Object* o : ui::shown_panels(items, ui::kScriptWidth, ui::kScriptHeight))
                out += (out.empty() ? "" : " ") + o->path();
            return out.empty() ? "none" : out;
        });
    add_script_reader("dialogs", "dialogs",
                      "the dialogs on show (Modal: nothing beneath them takes taps), bottom to "
                      "top, or none",
                      [](ScriptRunner& r, ScriptArgs&, std::string&) -> std::string {
                          auto items = ui::layout_ui(r.game().engine().scene(), ui::kScriptWidth,
                                                     ui::kScriptHeight);
                          std::string out;
                          for (Object* o : ui::dialogs(items))
                              out += (out.empty() ? "" : " ") + o->path();
                          return out.empty() ? "none" : out;
                      });
    add_script_reader("quit", "quit", "whether the game asked to quit",
                      [](ScriptRunner& r, ScriptArgs&, std::string&) {
                          return bool_text(r.game().quit_requested());
                      });
    add_script_reader("events", "events", "how many analytics events were sent",
                      [](ScriptRunner& r, ScriptArgs&, std::string&) {
                          auto* a = r.game().analytics();
                          return std::to_string(a ? a->events().size() : 0);
                      });
    add_script_reader("event", "event",
                      "the last analytics event: NAME key=value ... (keys sorted), or none",
                      [](ScriptRunner& r, ScriptArgs&, std::string&) -> std::string {
                          auto* a = r.game().analytics();
                          if (!a || a->events().empty()) return "none";
                          return event_text(a->events().back());
                      });
    add_script_reader("ads", "ads interstitial|banner|rewarded|personalised|pending",
                      "how many of each ad were requested (personalised: requests of any kind "
                      "allowed to be personalised); pending: whether a rewarded video waits",
                      [](ScriptRunner& r, ScriptArgs& args, std::string& error) -> std::string {
                          auto kind = args.next();
                          auto* ads = r.game().headless_ads();
                          if (!kind || !ads) {
                              error = "ads needs interstitial, banner or rewarded";
                              return "";
                          }
                          if (kind->text == "interstitial")
                              return std::to_string(ads->interstitials);
                          if (kind->text == "banner") return std::to_string(ads->banners);
                          if (kind->text == "rewarded")
                              return std::to_string(ads->rewarded_requests);
                          if (kind->text == "personalised")
                              return std::to_string(ads->personalised_requests);
                          if (kind->text == "pending") return bool_text(ads->rewarded_pending());
                          error =
                              "ads needs interstitial, banner, rewarded, personalised or pending";
                          return "";
                      });
    add_script_reader("exists", "exists SEL", "true or false",
                      [](ScriptRunner& r, ScriptArgs& args, std::string& error) -> std::string {
                          auto t = args.next();
                          if (!t) {
                              error = "exists needs a selector";
                              return "";
                          }
                          Selected s = select(r.game().engine(), t->text);
                          if (s.kind == Selected::Kind::nothing) return "false";
                          if (s.kind == Selected::Kind::value)
                              return bool_text(s.as_object() || s.as_component());
                          return "true";
                      });
    add_script_reader("field", "field SEL", "any reflected field or class-wide value",
                      [](ScriptRunner& r, ScriptArgs& args, std::string& error) -> std::string {
                          Selected s = need(r.game().engine(), args, error);
                          if (!error.empty()) return "";
                          std::string text = s.text();
                          // A choice reads as its name; its number matches as well.
                          if (s.kind == Selected::Kind::value && s.type &&
                              s.type->kind() == engine::Kind::integer) {
                              const std::string number = std::to_string(s.read().i);
                              if (number != text) r.set_read_number(number);
                          }
                          return text;
                      });
    struct ObjectReader {
        const char* name;
        const char* usage;
        const char* help;
    };
    static const ObjectReader object_readers[] = {
        {"active", "active SEL", "the object's own active flag"},
        {"shown", "shown SEL", "whether it is active in the hierarchy"},
        {"tag", "tag SEL", "the object's tag"},
        {"position", "position SEL", "world position, x y z"},
        {"pressable", "pressable SEL", "whether its button takes clicks"},
        {"tappable", "tappable SEL",
         "true when a tap at its centre would reach it (as `press` does), else why not: "
         "\"... is covered by PATH\", not on a canvas, no area"},
        {"overlaps", "overlaps SEL SEL",
         "whether the two shown interface elements overlap on the 1280x720 screen"},
        {"text", "text SEL", "a label's or text entry's text (or a text field's value)"},
        {"fill", "fill SEL", "an image's fill amount"},
        {"controller", "controller SEL", "whether its animation controller is enabled"},
        {"param", "param SEL NAME", "a boolean parameter of its animation controller"},
        {"enabled", "enabled SEL", "whether a component is enabled"},
    };
    for (const auto& o : object_readers) {
        std::string w = o.name;
        add_script_reader(w, o.usage, o.help,
                          [w](ScriptRunner& r, ScriptArgs& args, std::string& error) {
                              return read_object(w, r, args, error);
                          });
    }
}

std::string run_command(ScriptRunner& r, ScriptArgs& args) {
    std::string error;
    double seconds;
    if (!number_arg(args, "run", "seconds", seconds, error)) return error;
    if (std::string bad = ScriptRunner::check_seconds("run", seconds); !bad.empty()) return bad;
    if (args.done()) {
        r.run_until(seconds, nullptr);
        return "";
    }
    auto until = args.next();
    if (until->text != "until") return "run SECONDS [until WHAT EXPECTED]";
    // Remember where the expectation starts; it is read again after every frame.
    std::string expect_line = args.rest();
    std::string last_actual, read_error;
    bool held = r.run_until(seconds, [&] {
        ScriptArgs a(expect_line);
        read_error.clear();
        last_actual = r.read(a, read_error);
        return read_error.empty() && r.read_matches(last_actual, unquote(a.rest()));
    });
    if (!read_error.empty()) return read_error;
    if (!held)
        return "did not happen within " + number_text(seconds) + " s (actual: " + last_actual + ")";
    return "";
}

std::string call_command(ScriptRunner& r, ScriptArgs& args) {
    Engine& eng = r.game().engine();
    std::string error;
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
    if (size_t colon = cls.rfind(':'); colon != std::string::npos && cls.substr(0, 4) != "tag:") {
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

std::string pref_command(ScriptRunner& r, ScriptArgs& args) {
    ProgressStore& store = r.game().store();
    auto sub = args.next();
    auto key = args.next();
    if (!sub || !key) return "pref set NAME int|float|string VALUE, or pref del NAME";
    if (sub->text == "del") {
        store.delete_key(key->text);
        return "";
    }
    auto type = args.next();
    auto value = args.next();
    if (sub->text != "set" || !type || !value) return "pref set NAME int|float|string VALUE";
    if (type->text == "int") {
        long long i;
        if (!parse_int(value->text, i) || i < INT32_MIN || i > INT32_MAX)
            return value->text + " is not a 32-bit integer";
        store.set_int(key->text, static_cast<std::int32_t>(i));
    } else if (type->text == "float") {
        double d;
        if (!parse_double(value->text, d)) return value->text + " is not a number";
        store.set_float(key->text, static_cast<float>(d));
    } else if (type->text == "string") {
        store.set_string(key->text, value->text);
    } else {
        return "pref types are int, float and string";
    }
    return "";
}

std::string let_command(ScriptRunner& r, ScriptArgs& args) {
    std::string error;
    auto name = args.next();
    if (!name || args.done()) return "let NAME SEL-OR-VALUE";
    const auto* next = args.peek();
    long long i;
    double d;
    std::string value;
    if (args.remaining() == 1 &&
        (next->quoted || parse_int(next->text, i) || parse_double(next->text, d))) {
        value = args.next()->text;
    } else if (args.remaining() == 1 && !script_readers().count(next->text)) {
        Selected s = need(r.game().engine(), args, error);
        if (!error.empty()) return error;
        value = s.text();
    } else {
        value = r.read(args, error);
        if (!error.empty()) return error;
    }
    r.set_var(name->text, value);
    return "";
}

std::string touch_command(ScriptRunner&, ScriptArgs& args) {
    std::string error;
    auto phase = args.next();
    double x, y;
    if (!phase) return "touch begin|move|end X Y";
    if (!number_arg(args, "touch", "X", x, error) || !number_arg(args, "touch", "Y", y, error))
        return error;
    if (std::fabs(x) > 1e6 || std::fabs(y) > 1e6) return "touch: X and Y are screen pixels";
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

void register_builtin_commands() {
    add_script_command(
        "seed", "seed N", "seeds the game's one source of random numbers",
        [](ScriptRunner& r, ScriptArgs& args) {
            std::string error;
            auto t = args.next();
            std::uint64_t n = 0;
            if (!t || t->text.empty() || t->text[0] == '-' ||
                std::from_chars(t->text.data(), t->text.data() + t->text.size(), n).ptr !=
                    t->text.data() + t->text.size())
                return "seed needs a whole number from 0 to " +
                       std::to_string(std::numeric_limits<std::uint64_t>::max());
            r.game().engine().seed(n);
            return error;
        });
    add_script_command("fps", "fps N", "frames per second from now on (1 to 1000)",
                       [](ScriptRunner& r, ScriptArgs& args) -> std::string {
                           std::string error;
                           double n;
                           if (!number_arg(args, "fps", "a frame rate", n, error)) return error;
                           if (n < 1 || n > 1000) return "fps must be between 1 and 1000";
                           r.game().set_fps(static_cast<int>(n));
                           return "";
                       });
    add_script_command(
        "scene", "scene N|NAME",
        "loads a scene at once by build index or name (creation and activation run, no frame)",
        [](ScriptRunner& r, ScriptArgs& args) -> std::string {
            Engine& eng = r.game().engine();
            auto t = args.next();
            if (!t) return "scene needs a build index or a name";
            long long index;
            bool ok = false;
            if (parse_int(t->text, index))
                ok = index >= 0 && index <= std::numeric_limits<int>::max() &&
                     eng.load_scene_now(static_cast<int>(index));
            else
                ok = eng.load_scene_now(t->text);
            return ok ? "" : "scene " + t->text + " could not be loaded";
        });
    add_script_command("run", "run SECONDS [until WHAT EXPECTED]",
                       "advances time frame by frame; with until, stops once the expectation "
                       "holds and fails if it never does",
                       run_command);
    add_script_command(
        "frames", "frames N", "advances N frames", [](ScriptRunner& r, ScriptArgs& args) {
            std::string error;
            long long n = 0;
            auto t = args.next();
            const long long most =
                static_cast<long long>(ScriptRunner::kMaxSeconds) * r.game().fps();
            if (!t || !parse_int(t->text, n) || n < 0 || n > most)
                return "frames needs a whole number from 0 to " + std::to_string(most) + " (" +
                       number_text(ScriptRunner::kMaxSeconds) + " s at this frame rate)";
            for (long long i = 0; i < n && !r.game().quit_requested(); ++i) r.game().step();
            return error;
        });
    add_script_command("press", "press SEL",
                       "taps a button's centre on a 1280x720 screen, as a player would; fails "
                       "when it is absent, not shown, not pressable or covered (naming the cover)",
                       [](ScriptRunner& r, ScriptArgs& args) -> std::string {
                           std::string error;
                           Object* o = need_object(r.game().engine(), args, error);
                           if (!o) return error;
                           auto* b = o->get_component<Button>();
                           if (!b) return o->path() + " has no Button";
                           if (!o->active_in_hierarchy()) return o->path() + " is not shown";
                           if (!b->pressable() || !b->enabled())
                               return o->path() + " is not pressable";
                           return ui::tap(r.game().engine().scene(), *o, ui::kScriptWidth,
                                          ui::kScriptHeight);
                       });
    add_script_command("back", "back",
                       "presses the back key (Esc, a phone's back button): the top-most back "
                       "button nothing covers; nothing happens when there is none",
                       [](ScriptRunner& r, ScriptArgs&) -> std::string {
                           ui::press_back_key(r.game().engine().scene(), ui::kScriptWidth,
                                              ui::kScriptHeight);
                           return "";
                       });
    add_script_command("call", "call CLASS|SEL:CLASS OP [ARG]",
                       "runs an operation on the class's published instance (else its first "
                       "component in the scene) or on that object's component",
                       call_command);
    add_script_command("set", "set SEL VALUE", "writes a reflected field or a class-wide value",
                       [](ScriptRunner& r, ScriptArgs& args) -> std::string {
                           Engine& eng = r.game().engine();
                           std::string error;
                           Selected s = need(eng, args, error);
                           if (!error.empty()) return error;
                           auto v = args.next();
                           if (!v) return "set SEL VALUE";
                           if (s.kind != Selected::Kind::value)
                               return "set writes a field; " + s.text() + " is not one";
                           // A choice takes its name as a bare word too (`set X.kind Airstrike`).
                           if (s.type->kind() == engine::Kind::integer && !v->quoted &&
                               s.type->assign(s.value, Value::text(v->text))) {
                               if (s.owner) s.owner->note_field_written();
                               return "";
                           }
                           Value value = parse_value(eng, *v, true, error);
                           if (!error.empty()) return error;
                           if (!s.type->assign(s.value, value))
                               return "a " + s.type->type_name() + " cannot take " + v->text;
                           if (s.owner) s.owner->note_field_written();
                           return "";
                       });
    add_script_command("type", "type SEL \"TEXT\"",
                       "replaces the text of a text entry (running its change handlers) or of "
                       "a label",
                       [](ScriptRunner& r, ScriptArgs& args) -> std::string {
                           std::string error;
                           Object* o = need_object(r.game().engine(), args, error);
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
                       });
    add_script_command("show", "show SEL", "activates an object and every inactive ancestor",
                       [](ScriptRunner& r, ScriptArgs& args) -> std::string {
                           std::string error;
                           Object* o = need_object(r.game().engine(), args, error);
                           if (!o) return error;
                           std::vector<Object*> chain;
                           for (Object* p = o; p; p = p->parent()) chain.push_back(p);
                           for (auto it = chain.rbegin(); it != chain.rend(); ++it)
                               (*it)->set_active(true);
                           return "";
                       });
    add_script_command("hide", "hide SEL", "deactivates an object",
                       [](ScriptRunner& r, ScriptArgs& args) -> std::string {
                           std::string error;
                           Object* o = need_object(r.game().engine(), args, error);
                           if (!o) return error;
                           o->set_active(false);
                           return "";
                       });
    add_script_command("pref", "pref set NAME int|float|string VALUE | pref del NAME",
                       "writes or deletes a saved key", pref_command);
    add_script_command("let", "let NAME SEL-OR-VALUE",
                       "keeps a literal, a selector's value or anything print can read, for "
                       "$NAME in later lines",
                       let_command);
    add_script_command("print", "print WHAT", "prints WHAT = value",
                       [](ScriptRunner& r, ScriptArgs& args) -> std::string {
                           std::string error;
                           std::string what = args.rest();
                           ScriptArgs a(what);
                           std::string value = r.read(a, error);
                           if (!error.empty()) return error;
                           r.out() << what << " = " << value << "\n";
                           return "";
                       });
    add_script_command("expect", "expect WHAT EXPECTED", "fails unless the value matches",
                       [](ScriptRunner& r, ScriptArgs& args) -> std::string {
                           std::string error;
                           std::string actual = r.read(args, error);
                           if (!error.empty()) return error;
                           // Checked before unquoting, so that "" can expect an empty text.
                           const std::string written = args.rest();
                           if (written.empty())
                               return "expect WHAT EXPECTED: the expected value is missing";
                           std::string expected = unquote(written);
                           if (!r.read_matches(actual, expected))
                               return "expected " + expected + ", actual: " + actual;
                           return "";
                       });
    add_script_command("ad", "ad complete|skip",
                       "finishes the pending rewarded video: watched to the end, or closed early",
                       [](ScriptRunner& r, ScriptArgs& args) -> std::string {
                           auto what = args.next();
                           auto* ads = r.game().headless_ads();
                           if (!what || (what->text != "complete" && what->text != "skip"))
                               return "ad complete|skip";
                           if (!ads) return "no headless ad layer";
                           if (!ads->finish_rewarded(what->text == "complete"))
                               return "no rewarded video is pending";
                           return "";
                       });
    add_script_command("touch", "touch begin|move|end X Y",
                       "feeds the first touch (pixels, x from the left, y from the bottom)",
                       touch_command);
    add_script_command("move", "move SEL to SEL",
                       "places an object at another's position and rotation",
                       [](ScriptRunner& r, ScriptArgs& args) -> std::string {
                           Engine& eng = r.game().engine();
                           std::string error;
                           Object* o = need_object(eng, args, error);
                           if (!o) return error;
                           auto to = args.next();
                           if (!to || to->text != "to") return "move SEL to SEL";
                           Object* dest = need_object(eng, args, error);
                           if (!dest) return error;
                           o->set_position(dest->position());
                           o->set_rotation(dest->rotation());
                           return "";
                       });
    add_script_command("tree", "tree [SEL]",
                       "prints the object tree (or a subtree) with components and active flags",
                       [](ScriptRunner& r, ScriptArgs& args) -> std::string {
                           Engine& eng = r.game().engine();
                           if (args.done()) {
                               r.out() << "scene " << eng.scene_name() << " ("
                                       << eng.scene_build_index() << ")\n";
                               for (auto& root : eng.scene().roots()) dump_tree(r.out(), *root, 0);
                               return "";
                           }
                           std::string error;
                           Object* o = need_object(eng, args, error);
                           if (!o) return error;
                           dump_tree(r.out(), *o, 0);
                           return "";
                       });
}

void register_builtin_script_commands() {
    register_builtin_readers();
    register_builtin_commands();
}

}  // namespace
