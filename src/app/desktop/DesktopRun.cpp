#include "DesktopRun.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>

#include "Screenshots.h"
#include "core/Consent.h"
#include "core/SavedKeys.h"
#include "platform/log/Log.h"
#include "platform/render/DesktopLinks.h"
#include "platform/render/DesktopPlatform.h"
#include "promo/DesktopShare.h"
#include "promo/OverlayAds.h"

namespace {

render::WindowOptions window_options(Game& game, const DesktopRunOptions& options) {
    render::WindowOptions w;
    w.width = options.width;
    w.height = options.height;
    w.vsync = options.vsync;
    w.font_dir = game.options().content_dir / "fonts";
    w.sound_names = game.options().content_dir / "sounds.json";
    w.loading_picture = game.options().content_dir / "ui" / "loading.png";
    return w;
}

double percentile(const std::vector<double>& sorted, double share) {
    if (sorted.empty()) return 0;
    auto i = static_cast<size_t>(std::ceil(share * static_cast<double>(sorted.size()))) - 1;
    return sorted[std::min(i, sorted.size() - 1)];
}

// The options' screenshots and clicks in the order they fall due on the game's time.
class DueActions {
  public:
    explicit DueActions(const DesktopRunOptions& options)
        : shots_(options.screenshots), clicks_(options.clicks) {
        std::stable_sort(shots_.begin(), shots_.end(),
                         [](auto& a, auto& b) { return a.first < b.first; });
        std::stable_sort(clicks_.begin(), clicks_.end(),
                         [](auto& a, auto& b) { return std::get<0>(a) < std::get<0>(b); });
    }
    // Puts the clicks due by `now` into SDL's queue; the next input step reads them.
    void send_clicks(double now, render::DesktopPlatform& platform) {
        for (; next_click_ < clicks_.size() && std::get<0>(clicks_[next_click_]) <= now;
             ++next_click_)
            platform.push_click(std::get<1>(clicks_[next_click_]),
                                std::get<2>(clicks_[next_click_]));
    }
    // Takes the screenshots due by `now`; returns how many of them failed, each reported.
    int take_shots(double now, render::DesktopPlatform& platform) {
        int failed = 0;
        for (; next_shot_ < shots_.size() && shots_[next_shot_].first <= now; ++next_shot_) {
            std::string error = platform.screenshot(shots_[next_shot_].second);
            if (!error.empty()) {
                std::cerr << "screenshot: " << error << "\n";
                ++failed;
            }
        }
        return failed;
    }
    // Reports the screenshots not yet taken at `now` and returns their count.
    int report_untaken(double now) const {
        for (size_t i = next_shot_; i < shots_.size(); ++i)
            std::cerr << "screenshot at " << shots_[i].first << " s (" << shots_[i].second
                      << ") not taken: the script ended at " << now << " s of game time\n";
        return static_cast<int>(shots_.size() - next_shot_);
    }

  private:
    std::vector<std::pair<double, std::string>> shots_;
    std::vector<std::tuple<double, int, int>> clicks_;
    size_t next_shot_ = 0, next_click_ = 0;
};

}  // namespace

FrameStats frame_stats(std::vector<double> frame_seconds, double wall_seconds) {
    FrameStats s;
    s.frames = frame_seconds.size();
    if (frame_seconds.empty()) return s;
    std::sort(frame_seconds.begin(), frame_seconds.end());
    s.fps = wall_seconds > 0 ? static_cast<double>(s.frames) / wall_seconds : 0;
    s.p50_ms = percentile(frame_seconds, 0.5) * 1000;
    s.p99_ms = percentile(frame_seconds, 0.99) * 1000;
    return s;
}

void start_window_system() {
    render::DesktopPlatform::start_video();
}

int run_desktop(Game& game, const DesktopRunOptions& options,
                const std::function<bool()>& open_first_scene) {
    using clock = std::chrono::steady_clock;
    // A player at the window sees ads as overlays they can close, links open in the browser and a
    // share goes to the clipboard; scripts keep the recording stand-ins, so they can finish videos
    // and come back from share sheets themselves.
    game.services().ads = std::make_unique<OverlayAds>();
    game.services().links = std::make_unique<DesktopLinks>();
    consent::apply();  // the new ad layer learns what the saved answer allows
    game.install_share(std::make_unique<DesktopShare>(&render::DesktopPlatform::set_clipboard));
    // The player's window opens the way they left it; F11 remembers the new way at once.
    render::WindowOptions w = window_options(game, options);
    ProgressStore& store = game.store();
    const std::int32_t saved_fullscreen = store.get_int(key::fullscreen);
    if (saved_fullscreen != 0 && saved_fullscreen != 1)
        logging::warn("saved ", key::fullscreen, " is ", saved_fullscreen,
                      ", neither 0 nor 1: opening windowed");
    w.fullscreen = saved_fullscreen == 1;
    w.fullscreen_changed = [&store](bool full) { store.set_int(key::fullscreen, full ? 1 : 0); };
    // Seconds from launch to the loading frame on screen, then to the first frame of a scene.
    double first_shown = -1, first_scene_shown = -1;
    w.loading_frame_shown = [&first_shown] { first_shown = logging::seconds_since_launch(); };
    render::DesktopPlatform platform(w);
    platform.attach(game.engine());
    set_screenshot_writer([&](const std::string& path) { return platform.screenshot(path); });
    const bool opened = open_first_scene();
    logging::startup_mark("first scene built");
    if (!opened) {
        set_screenshot_writer(nullptr);
        return 1;
    }

    DueActions due(options);
    int failures = 0;
    std::vector<double> frame_times;
    std::vector<std::pair<double, double>> every_frame;  // game time, seconds the frame took
    engine::Engine& eng = game.engine();
    auto start = clock::now();
    auto last = start;
    bool first = true;
    // The first second (scene load, shader compiles, first labels) is left out of the statistics:
    // they describe the game as it runs, not as it starts. A benchmark may leave out more.
    const double warm_up = options.stats_after;
    bool warm = false;
    while (!game.quit_requested() && !platform.close_requested()) {
        // Clicks due by now go into SDL's queue; the frame's input step reads them.
        due.send_clicks(eng.real_time(), platform);
        auto now = clock::now();
        double dt = std::chrono::duration<double>(now - last).count();
        last = now;
        if (first) {
            dt = 1.0 / 60;
            first = false;
        } else {
            if (!options.frame_times_file.empty()) every_frame.emplace_back(eng.real_time(), dt);
            if (warm) {
                frame_times.push_back(dt);
            } else if (eng.real_time() >= warm_up) {
                warm = true;
                start = now;
            }
        }
        // A stall (a dragged window, a slow first frame) must not become one giant step.
        eng.frame(std::min(dt, 0.1));
        if (first_scene_shown < 0) {
            first_scene_shown = logging::seconds_since_launch();
            logging::startup_mark("first scene frame shown");
        }
        failures += due.take_shots(eng.real_time(), platform);
        if (options.quit_after >= 0 && eng.real_time() >= options.quit_after) break;
    }
    double wall = std::chrono::duration<double>(clock::now() - start).count();
    set_screenshot_writer(nullptr);
    if (!options.frame_times_file.empty()) {
        if (std::FILE* f = std::fopen(options.frame_times_file.c_str(), "w")) {
            for (const auto& [at, seconds] : every_frame)
                std::fprintf(f, "%.3f %.2f\n", at, seconds * 1000);
            std::fclose(f);
        } else {
            std::cerr << "cannot write the frame times to " << options.frame_times_file << "\n";
            ++failures;
        }
    }
    if (options.stats) {
        FrameStats s = frame_stats(frame_times, wall);
        std::printf(
            "frames %zu, %.1f fps overall, %.1f fps median, frame time p50 %.2f ms, "
            "p99 %.2f ms\n",
            s.frames, s.fps, s.p50_ms > 0 ? 1000 / s.p50_ms : 0.0, s.p50_ms, s.p99_ms);
        // The kernel keeps the start in ticks of 10 ms, so this is good to about that.
        // The first frame is the loading frame; the first scene frame is the game's own.
        if (first_shown >= 0) std::printf("first frame %.0f ms after launch\n", first_shown * 1000);
        if (first_scene_shown >= 0)
            std::printf("first scene frame %.0f ms after launch\n", first_scene_shown * 1000);
    }
    return failures ? 1 : 0;
}

namespace {

// --screenshot-at and --click-at in a script run: the script's frames carry the game time on,
// and each frame sends the clicks and takes the screenshots that are due by then.
class TimedActions : public engine::System {
  public:
    TimedActions(engine::Engine& eng, render::DesktopPlatform& platform,
                 const DesktopRunOptions& options)
        : eng_(eng), platform_(platform), due_(options) {}
    // Runs after the window's own input step: a click sent here is read at the next frame.
    void input() override { due_.send_clicks(eng_.real_time(), platform_); }
    void late_frame() override { failures_ += due_.take_shots(eng_.real_time(), platform_); }
    // The screenshots that failed or that the script ended before; each is reported.
    int failures() { return failures_ + due_.report_untaken(eng_.real_time()); }

  private:
    engine::Engine& eng_;
    render::DesktopPlatform& platform_;
    DueActions due_;
    int failures_ = 0;
};

}  // namespace

int run_script_in_window(Game& game, const DesktopRunOptions& options,
                         const std::function<int()>& run_script) {
    render::DesktopPlatform platform(window_options(game, options));
    platform.attach(game.engine());
    TimedActions timed(game.engine(), platform, options);
    game.engine().add_system(&timed);
    set_screenshot_writer([&](const std::string& path) { return platform.screenshot(path); });
    int code = run_script();
    set_screenshot_writer(nullptr);
    game.engine().remove_system(&timed);
    const int failures = timed.failures();
    return code != 0 ? code : failures ? 1 : 0;
}
