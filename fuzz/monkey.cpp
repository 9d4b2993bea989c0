// The monkey: random presses of every pressable button and random taps, in every scene of the
// game, with rewarded videos finished or skipped at random and the levels driven by whatever the
// presses start. Fails on a crash, a sanitizer report (its build has ASan and UBSan), a hang (no
// action may take 30 s of real time) or a state with no pressable way out (no button to press
// for 60 s of game time while the scene stays the same).
//   monkey [PRESSES_PER_SCENE] [SEED]
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/Game.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/ui/Ui.h"

namespace fs = std::filesystem;

namespace {

std::string g_doing = "starting";

void on_hang(int) {
    const char msg[] = "monkey: hang: one action ran for 30 s of real time\n";
    (void)!write(2, msg, sizeof msg - 1);
    std::_Exit(3);
}

std::vector<engine::Button*> pressable(engine::Engine& eng) {
    std::vector<engine::Button*> out;
    eng.scene().visit([&](engine::Object& o) {
        if (!o.active_in_hierarchy()) return true;
        if (auto* b = o.get_component<engine::Button>(); b && b->enabled() && b->pressable())
            out.push_back(b);
        return true;
    });
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const long presses = argc > 1 ? std::atol(argv[1]) : 200;
    const unsigned seed = argc > 2 ? static_cast<unsigned>(std::atol(argv[2])) : 1;
    logging::set_min_level(logging::Level::error);
    signal(SIGALRM, on_hang);
    std::mt19937 rng(seed);
    std::string pattern = (fs::temp_directory_path() / "zorvane-monkey-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return 2;
    const fs::path dir = pattern;

    GameOptions options;
    options.content_dir = default_content_dir();
    options.data_dir = dir;
    auto game = std::make_unique<Game>(options);
    const int scenes = static_cast<int>(game->engine().content().build_scenes().size());
    long total = 0, taps = 0, videos = 0;
    int failures = 0;
    for (int scene = 0; scene < scenes; ++scene) {
        game->engine().load_scene_now(scene);
        double stuck_since = game->engine().real_time();
        std::string stuck_scene = game->engine().scene_name();
        for (long i = 0; i < presses; ++i) {
            alarm(30);
            engine::Engine& eng = game->engine();
            if (eng.scene_name() != stuck_scene) {
                stuck_scene = eng.scene_name();
                stuck_since = eng.real_time();
            }
            const int roll = static_cast<int>(rng() % 100);
            HeadlessAds* ads = game->headless_ads();
            if (ads && ads->rewarded_pending() && roll < 50) {
                ads->finish_rewarded(rng() % 2 == 0);
                ++videos;
            } else if (roll < 12) {
                engine::Input& in = engine::Input::get();
                const engine::Vec3 at{static_cast<float>(rng() % 1280),
                                      static_cast<float>(rng() % 720), 0};
                in.touch_begin(0, at);
                game->step();
                in.touch_end(0, at);
                ++taps;
            } else {
                auto buttons = pressable(eng);
                if (buttons.empty()) {
                    if (eng.real_time() - stuck_since > 60) {
                        std::fprintf(stderr, "monkey: no pressable way out of scene %s for 60 s\n",
                                     eng.scene_name().c_str());
                        ++failures;
                        break;
                    }
                } else {
                    stuck_since = eng.real_time();
                    engine::Button* b = buttons[rng() % buttons.size()];
                    g_doing = b->object().path();
                    b->click();
                    ++total;
                }
            }
            const int frames = 1 + static_cast<int>(rng() % 40);
            for (int f = 0; f < frames && !game->quit_requested(); ++f) game->step();
            if (game->quit_requested()) {
                // The exit button was pressed: a new start on the same save, as a player would.
                game.reset();
                game = std::make_unique<Game>(options);
                game->engine().load_scene_now(scene);
            }
        }
        alarm(0);
    }
    game.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
    std::printf("monkey: %ld presses, %ld taps, %ld rewarded videos over %d scenes; %d stuck\n",
                total, taps, videos, scenes, failures);
    return failures ? 1 : 0;
}
