// libFuzzer target: the bytes are an automation script, run line by line against the real game
// (selectors, values, every command). Commands that only advance time are left out: their
// bounds are checked by the tests, and a fuzzer needs many short runs.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "app/Game.h"
#include "app/Script.h"
#include "platform/log/Log.h"

namespace fs = std::filesystem;

namespace {
std::unique_ptr<Game> g_game;
fs::path g_dir;

bool advances_time(const std::string& line) {
    std::istringstream words(line);
    std::string first;
    words >> first;
    return first == "run" || first == "frames" || first == "drive" || first == "brake" ||
           first == "autopilot";
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    logging::set_min_level(
        static_cast<logging::Level>(static_cast<int>(logging::Level::error) + 1));
    std::string pattern = (fs::temp_directory_path() / "zorvane-fuzz-script-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return 1;
    g_dir = pattern;
    GameOptions options;
    options.content_dir = default_content_dir();
    options.data_dir = g_dir;
    g_game = std::make_unique<Game>(options);
    std::atexit([] {
        g_game.reset();
        std::error_code ec;
        fs::remove_all(g_dir, ec);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::ostringstream out, err;
    ScriptRunner runner(*g_game, out, err);
    runner.execute("scene 1");
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::string line;
    for (int n = 0; n < 64 && std::getline(in, line); ++n)
        if (!advances_time(line)) runner.execute(line);
    runner.execute("frames 2");
    return 0;
}
