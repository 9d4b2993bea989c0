// Script readers of what the game made heard (the engine's sound log, platform/audio/Audio.h).
// The window and the headless game keep the same log, so a script asserts the sounds of a level
// without a sound card.
//
//   sound CLIP   how many times the clip was started in this engine (0 when never)
//   sounds       every clip started so far with its count ("brake=1 door_open=2"), or none
#include "Script.h"
#include "platform/audio/Audio.h"

void register_audio_script_commands() {
    add_script_reader(
        "sound", "sound CLIP", "how many times a clip was started in this engine",
        [](ScriptRunner& runner, ScriptArgs& args, std::string& error) {
            auto clip = args.next();
            if (!clip) {
                error = "sound CLIP";
                return std::string();
            }
            return std::to_string(engine::sound_log(runner.game().engine()).count(clip->text));
        });
    add_script_reader("sounds", "sounds",
                      "every clip started in this engine with its count, or none",
                      [](ScriptRunner& runner, ScriptArgs&, std::string&) {
                          std::string out;
                          for (auto& [clip, n] : engine::sound_log(runner.game().engine()).started)
                              out += (out.empty() ? "" : " ") + clip + "=" + std::to_string(n);
                          return out.empty() ? std::string("none") : out;
                      });
}
