// zorvane: the game. Without --headless it opens the window (desktop build); with --headless it
// runs the same game on virtual time, optionally driven by an automation script.

#include <sys/wait.h>
#include <unistd.h>
#include <CLI/CLI.hpp>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iostream>
#include <memory>

#include "Game.h"
#include "Script.h"
#include "WindowSize.h"
#include "core/Modes.h"
#include "garage/CarsModel.h"
#include "platform/engine/SceneFile.h"
#include "platform/log/Log.h"
#include "platform/model/ModelFile.h"
#include "platform/picture/Picture.h"
#ifdef ZORVANE_DESKTOP
#include "desktop/DesktopRun.h"
#endif

namespace fs = std::filesystem;

namespace {

pid_t script_child = 0;

void forward_to_child(int sig) {
    if (script_child > 0) kill(script_child, sig);
}

// A script run gets a fresh, empty data directory that must go however the run ends: a crash,
// an abort or a kill included. So the run happens in a child process, and this process waits
// for it, removes the directory and ends the same way the child did. Returns the directory in
// the child; an empty path when none could be made.
fs::path fresh_data_dir_for_script() {
    std::string pattern = (fs::temp_directory_path() / "zorvane-script-XXXXXX").string();
    char* made = mkdtemp(pattern.data());
    if (!made) return {};
    const fs::path dir = made;
    std::cout.flush();
    std::cerr.flush();
    // The parent forwards stop requests to the child from the first instant the child exists.
    struct sigaction forward {};
    forward.sa_handler = forward_to_child;
    sigemptyset(&forward.sa_mask);
    const int stops[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
    for (int sig : stops) sigaction(sig, &forward, nullptr);
    // A stop that arrives while fork() returns (the child may run, and be seen running, before
    // the parent has the child's id) waits until the id is known; else it would be dropped and
    // the parent would wait for a child that nobody stopped.
    sigset_t blocked, before;
    sigemptyset(&blocked);
    for (int sig : stops) sigaddset(&blocked, sig);
    sigprocmask(SIG_BLOCK, &blocked, &before);
    script_child = fork();
    if (script_child <= 0) {
        for (int sig : stops) signal(sig, SIG_DFL);
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    if (script_child < 0) {
        // No child: run here and leave removing to the normal end of the run.
        std::error_code ec;
        fs::remove_all(dir, ec);
        return {};
    }
    if (script_child == 0) return dir;
    int status = 0;
    while (waitpid(script_child, &status, 0) < 0 && errno == EINTR) {
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    if (WIFSIGNALED(status)) {
        signal(WTERMSIG(status), SIG_DFL);
        raise(WTERMSIG(status));
    }
    std::_Exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
}

int validate(const fs::path& content_dir) {
    register_all_classes();
    engine::Content content(content_dir);
    auto errors = engine::validate_content(content, engine::Registry::global());
    for (auto& e : model::check_models(content)) errors.push_back(e);
    for (auto& e : picture::check_pictures(content)) errors.push_back(e);
    for (const std::string& problem : modes::check_scene_list(content))
        errors.push_back({(content_dir / "scenes" / "manifest.json").string(), "", problem});
    for (const std::string& problem : check_bus_lists(content))
        errors.push_back({(content_dir / "scenes").string(), "", problem});
    const fs::path levels = content_dir / "data" / "levels.json";
    if (std::ifstream in{levels}) {
        std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        for (const std::string& problem : modes::check_level_list(text))
            errors.push_back({levels.string(), "", problem});
    } else {
        errors.push_back({levels.string(), "", "no level list"});
    }
    for (auto& e : errors) std::cerr << engine::format_error(e) << "\n";
    size_t scenes = content.build_scenes().size() + content.test_scenes().size();
    std::cout << "checked " << scenes << " scenes and " << content.templates().size()
              << " templates in " << content_dir.string() << ": " << errors.size()
              << (errors.size() == 1 ? " problem" : " problems") << "\n";
    return errors.empty() ? 0 : 1;
}

bool open_first_scene(Game& game, const std::string& scene) {
    if (scene.empty())
        return game.engine().load_scene_now(modes::scene_index(modes::kStartupScene));
    char* end = nullptr;
    long index = std::strtol(scene.c_str(), &end, 10);
    if (end && *end == '\0') return game.engine().load_scene_now(static_cast<int>(index));
    return game.engine().load_scene_now(scene);
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Zorvane: drive a city bus. Without --headless the game opens its window."};
    bool headless = false, do_validate = false, verbose = false, window = false, stats = false;
    bool no_vsync = false, script_help = false;
    std::vector<std::pair<double, std::string>> screenshots;
    std::vector<std::tuple<double, int, int>> clicks;
    std::string script, data_dir, content_dir, scene;
    int fps = 60;
    double quit_after = -1;
    std::uint64_t seed = 12345;
    app.add_flag("--headless", headless, "Run without a window, on virtual time (no sleeping)");
    app.add_option("--script", script,
                   "Run an automation script (a file, or - for standard input); implies "
                   "--headless and a fresh empty data directory unless --data-dir is given");
    app.add_flag("--script-help", script_help,
                 "List every automation script command and readable value with its help line");
    app.add_option("--data-dir", data_dir,
                   "Where the save lives (default: $ZORVANE_DATA_DIR, else "
                   "$XDG_DATA_HOME/zorvane or ~/.local/share/zorvane)");
    app.add_option("--content", content_dir,
                   "The content folder with scenes/ and templates/ (default: $ZORVANE_CONTENT, "
                   "else the game's own)");
    app.add_option("--scene", scene,
                   "Start in this scene: a build index or a scene's name (default 0)");
    app.add_option("--fps", fps, "Frames per second of the headless loop (default 60)")
        ->check(CLI::Range(1, 1000));
    auto* quit_after_option =
        app.add_option("--quit-after", quit_after,
                       "End the run after this many seconds of game time (not with --script)");
    app.add_option("--seed", seed, "Seed of the game's random numbers (default 12345)");
    app.add_flag("--validate", do_validate,
                 "Check every scene and template; list each problem and exit non-zero if any");
    app.add_flag("-v,--verbose", verbose, "Also print debug lines");
    app.add_option("--screenshot-at", screenshots,
                   "Write a PNG of the window after SECONDS of game time (repeatable)")
        ->type_name("SECONDS FILE");
    app.add_option("--click-at", clicks,
                   "Click the left mouse button at window pixels X Y (from the top-left) after "
                   "SECONDS of game time (repeatable)")
        ->type_name("SECONDS X Y");
    app.add_flag("--stats", stats,
                 "Print frames per second and frame-time percentiles at exit (the first second, "
                 "scene load and warm-up, left out)");
    double stats_after = 1;
    auto* stats_after_option =
        app.add_option("--stats-after", stats_after,
                       "With --stats: leave out the first SECONDS of game time instead of one")
            ->check(CLI::NonNegativeNumber);
    std::string frame_times;
    auto* frame_times_option =
        app.add_option("--frame-times", frame_times,
                       "Write every frame's game time and length in ms to FILE at exit")
            ->type_name("FILE");
    app.add_flag("--no-vsync", no_vsync, "Draw as fast as possible (benchmarks)");
    app.add_flag("--window", window, "Run the --script with the window open (for screenshots)");
    WindowSize window_size{1280, 720};
    app.add_option_function<std::string>(
           "--window-size",
           [&](const std::string& text) {
               std::string error;
               if (!parse_window_size(text, window_size, error)) throw CLI::ValidationError(error);
           },
           "The window's size in pixels when not full screen (default 1280x720)")
        ->type_name("WxH");
    CLI11_PARSE(app, argc, argv);
    // A headless script run has no window to photograph or click.
    if (!script.empty() && !window && (!screenshots.empty() || !clicks.empty()))
        return app.exit(CLI::ValidationError(
            "--screenshot-at and --click-at in a --script run need the window: add --window"));
    // A script ends as its lines say and runs on the script's own clock: a time limit or frame
    // statistics beside it would be silently ignored, so they are refused.
    if (!script.empty()) {
        std::string refused;
        for (auto* option : {quit_after_option, stats_after_option, frame_times_option})
            if (option->count() > 0) refused += (refused.empty() ? "" : ", ") + option->get_name();
        if (stats) refused = refused.empty() ? "--stats" : "--stats, " + refused;
        if (!refused.empty())
            return app.exit(CLI::ValidationError(
                refused +
                " cannot be used with --script: a script ends as its lines say (`run "
                "SECONDS` plays for a time)"));
    }

    if (verbose) logging::set_min_level(logging::Level::debug);
    if (script_help) {
        print_script_help(std::cout);
        return 0;
    }
    fs::path content = content_dir.empty() ? default_content_dir() : fs::path(content_dir);
    if (do_validate) return validate(content);

    GameOptions options;
    options.content_dir = content;
    options.fps = fps;
    options.seed = seed;
    if (!data_dir.empty()) {
        options.data_dir = data_dir;
    } else if (!script.empty()) {
        options.data_dir = fresh_data_dir_for_script();
        if (options.data_dir.empty()) {
            std::cerr << "cannot make a temporary data directory\n";
            return 2;
        }
    } else {
        options.data_dir = default_data_dir();
    }

    // A script ends as its lines say; the game itself ends cleanly on a stop signal.
    if (script.empty()) stop_game_on_signals();
    try {
        logging::startup_mark("arguments read");
        std::unique_ptr<Game> made;
#ifdef ZORVANE_DESKTOP
        if (!headless && script.empty()) {
            // The window's first frame waits for SDL's video and for the save (whether to open
            // full screen): the two start side by side.
            auto opening = std::async(std::launch::async,
                                      [&options] { return std::make_unique<Game>(options); });
            start_window_system();
            logging::startup_mark("SDL started");
            made = opening.get();
        }
#endif
        if (!made) made = std::make_unique<Game>(options);
        Game& game = *made;
        logging::startup_mark("save and content opened");
#ifdef ZORVANE_DESKTOP
        DesktopRunOptions desktop;
        desktop.screenshots = screenshots;
        desktop.clicks = clicks;
        desktop.quit_after = quit_after;
        desktop.stats = stats;
        desktop.stats_after = stats_after;
        desktop.frame_times_file = frame_times;
        desktop.vsync = !no_vsync;
        desktop.width = window_size.width;
        desktop.height = window_size.height;
#endif
        if (!script.empty()) {
            auto run_script = [&]() -> int {
                ScriptRunner runner(game, std::cout, std::cerr);
                if (script == "-") return runner.run(std::cin);
                std::ifstream in(script);
                if (!in) {
                    std::cerr << "cannot read script " << script << "\n";
                    return 2;
                }
                return runner.run(in);
            };
#ifdef ZORVANE_DESKTOP
            if (window) return run_script_in_window(game, desktop, run_script);
#else
            if (window) logging::warn("this build has no window; --window is ignored");
#endif
            return run_script();
        }
#ifdef ZORVANE_DESKTOP
        if (!headless)
            return run_desktop(game, desktop, [&] { return open_first_scene(game, scene); });
#else
        if (!headless) logging::info("this build has no window; running headless (try --help)");
        if (!screenshots.empty() || !clicks.empty() || stats)
            logging::warn("--screenshot-at, --click-at and --stats need the window build");
#endif
        if (!open_first_scene(game, scene)) return 1;
        if (quit_after >= 0)
            game.run_for(quit_after);
        else
            while (!game.quit_requested()) game.step();
        if (stop_signal_arrived()) logging::info("stopped by a signal; the save is closed");
        std::cout << "ended in scene " << game.engine().scene_build_index() << " ("
                  << game.engine().scene_name() << ") after " << game.engine().real_time()
                  << " s\n";
    } catch (const std::exception& e) {
        std::cerr << "zorvane: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
