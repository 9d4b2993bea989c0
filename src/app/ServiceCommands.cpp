// Script commands and readers of the share sheet, the links and the application's focus.
//
//   share return        the player comes back from the open share sheet (it closes, the game has
//                       the focus again); fails when no sheet is open
//   focus on|off        the platform reports that the game gained or lost the focus
// Readers:
//   share count|subject|body|title|open   how many shares; the last one's subject, body and
//                       chooser title; whether a sheet is open
//   links count|last    how many links were opened; the last one (empty when none)
#include "Script.h"

namespace {

std::string bool_word(bool b) {
    return b ? "true" : "false";
}

}  // namespace

void register_service_script_commands() {
    add_script_command("share", "share return",
                       "the player comes back from the open share sheet: it closes and the game "
                       "has the focus again",
                       [](ScriptRunner& runner, ScriptArgs& args) -> std::string {
                           auto what = args.next();
                           if (!what || what->text != "return") return "share return";
                           RecordingShare* share = runner.game().recording_share();
                           if (!share) return "no recording share sheet in this run";
                           if (!share->player_returns()) return "no share sheet is open";
                           return {};
                       });
    add_script_command("focus", "focus on|off",
                       "the platform reports that the game gained or lost the focus",
                       [](ScriptRunner& runner, ScriptArgs& args) -> std::string {
                           auto what = args.next();
                           if (!what || (what->text != "on" && what->text != "off"))
                               return "focus on|off";
                           runner.game().engine().application_focus_changed(what->text == "on");
                           return {};
                       });
    add_script_reader(
        "share", "share count|subject|body|title|open",
        "how many shares were started; the last one's subject, message and chooser title; "
        "whether its sheet is open",
        [](ScriptRunner& runner, ScriptArgs& args, std::string& error) -> std::string {
            auto what = args.next();
            RecordingShare* share = runner.game().recording_share();
            if (!share) {
                error = "no recording share sheet in this run";
                return {};
            }
            const std::string word = what ? what->text : "";
            if (word == "count") return std::to_string(share->shared.size());
            if (word == "open") return bool_word(share->sheet_open());
            const SharedText* last = share->shared.empty() ? nullptr : &share->shared.back();
            if (word == "subject") return last ? last->subject : "";
            if (word == "body") return last ? last->body : "";
            if (word == "title") return last ? last->chooser_title : "";
            error = "share needs count, subject, body, title or open";
            return {};
        });
    add_script_reader(
        "links", "links count|last",
        "how many external links were opened; the last one, exactly as handed over",
        [](ScriptRunner& runner, ScriptArgs& args, std::string& error) -> std::string {
            auto what = args.next();
            RecordingLinks* links = runner.game().recording_links();
            if (!links) {
                error = "no recording link opener in this run";
                return {};
            }
            const std::string word = what ? what->text : "";
            if (word == "count") return std::to_string(links->opened.size());
            if (word == "last") return links->opened.empty() ? "" : links->opened.back();
            error = "links needs count or last";
            return {};
        });
}
