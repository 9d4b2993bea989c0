#pragma once
// Automation scripts: the game's QA interface (docs/automation.md). One command per line; the
// first failing command or expectation stops the script with its line number, the line and the
// actual value.

#include <functional>
#include <istream>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "Game.h"

// The words of one script line. Quoted texts keep their spaces ("two words").
class ScriptArgs {
  public:
    struct Token {
        std::string text;
        bool quoted = false;
        size_t start = 0;  // offset in the line
    };

    explicit ScriptArgs(std::string line);
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    bool done() const { return pos_ >= tokens_.size(); }
    size_t remaining() const { return tokens_.size() - pos_; }
    const Token* peek() const { return done() ? nullptr : &tokens_[pos_]; }
    // The next word, or nothing when the line has ended.
    std::optional<Token> next();
    // The rest of the line as written, from the next word on (trimmed); empty when done.
    std::string rest();

  private:
    std::string line_;
    std::vector<Token> tokens_;
    size_t pos_ = 0;
    std::string error_;
};

class ScriptRunner;

// The command table of the automation language. Every command and every readable quantity is an
// entry with its usage and one help line, whether the interpreter brings it or another part of
// the program adds it (the autopilot, say). A command returns an error message, empty on
// success. A reader returns the value as text or sets `error`.
using ScriptCommand = std::function<std::string(ScriptRunner&, ScriptArgs&)>;
using ScriptReader = std::function<std::string(ScriptRunner&, ScriptArgs&, std::string& error)>;

struct ScriptCommandEntry {
    std::string usage;  // "run SECONDS [until WHAT EXPECTED]"
    std::string help;   // one line: what it does
    ScriptCommand run;
};
struct ScriptReaderEntry {
    std::string usage;  // "pref NAME"
    std::string help;   // one line: the value it gives
    ScriptReader read;
};

void add_script_command(const std::string& name, std::string usage, std::string help,
                        ScriptCommand command);
void add_script_reader(const std::string& name, std::string usage, std::string help,
                       ScriptReader reader);
// The whole table (built-in entries and those of the other parts), filled on first use.
const std::map<std::string, ScriptCommandEntry>& script_commands();
const std::map<std::string, ScriptReaderEntry>& script_readers();
// Every command and reader with its help line, as `zorvane --script-help` prints them.
void print_script_help(std::ostream& out);

class ScriptRunner {
  public:
    ScriptRunner(Game& game, std::ostream& out, std::ostream& err);

    // Runs every line; 0 when all passed, 1 at the first failure.
    int run(std::istream& in);
    // One line (without the newline); an error message, empty on success.
    std::string execute(const std::string& line);

    Game& game() { return game_; }
    std::ostream& out() { return out_; }
    // Values kept with `let`, replacing $NAME in later lines.
    void set_var(const std::string& name, std::string value) { vars_[name] = std::move(value); }
    // The longest stretch of game time one command may run. A script that wants longer runs
    // several commands; a typo such as `run 2147483648` fails at once instead of never ending.
    static constexpr double kMaxSeconds = 3600;
    // An error for a duration outside 0..kMaxSeconds (`what` names the command), else empty.
    static std::string check_seconds(const std::string& what, double seconds);
    // Frames until the condition holds or `seconds` (at most kMaxSeconds) have passed; true when
    // it held.
    bool run_until(double seconds, const std::function<bool()>& condition);

    // Reads a quantity (`pref coins`, `shown /Canvas/x`, ...) from the arguments.
    std::string read(ScriptArgs& args, std::string& error);
    // Compares an actual value with an expectation (`5`, `>= 3`, `!= none`, `1 2 3`).
    static bool matches(const std::string& actual, const std::string& expected);
    // A reader of a choice (an enum field, read as its name) gives its number too, so that an
    // expectation may name the value either way.
    void set_read_number(std::string number) { read_number_ = std::move(number); }
    // `matches` against what the last `read` gave: its text or, for a choice, its number.
    bool read_matches(const std::string& actual, const std::string& expected) const;

  private:
    std::string substitute(const std::string& line, std::string& error) const;

    Game& game_;
    std::ostream& out_;
    std::ostream& err_;
    std::map<std::string, std::string> vars_;
    std::string read_number_;
};
