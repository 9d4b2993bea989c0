#pragma once
// One running game: the content, the saved progress, the services, the engine with every class
// registered. The headless loop, the scripts and the desktop window all drive one of these.

#include <filesystem>
#include <memory>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/services/Services.h"
#include "platform/store/ProgressStore.h"

struct GameOptions {
    std::filesystem::path content_dir;
    std::filesystem::path data_dir;
    int fps = 60;
    std::uint64_t seed = 12345;
};

// Registers every component class of the platform and the game, once per process.
void register_all_classes();

// Where saves go when no --data-dir is given: $ZORVANE_DATA_DIR, else $XDG_DATA_HOME/zorvane,
// else ~/.local/share/zorvane.
std::filesystem::path default_data_dir();
// Where the scenes and templates are: $ZORVANE_CONTENT, else an installed game's
// PREFIX/share/zorvane (beside the PREFIX/bin it runs from), else the source tree's content/ when
// it exists, else ./content.
std::filesystem::path default_content_dir();

class Game {
  public:
    explicit Game(const GameOptions& options);
    ~Game();

    engine::Engine& engine() { return *engine_; }
    ProgressStore& store() { return *store_; }
    Services& services() { return services_; }
    HeadlessAds* headless_ads() { return dynamic_cast<HeadlessAds*>(services_.ads.get()); }
    RecordingAnalytics* analytics() {
        return dynamic_cast<RecordingAnalytics*>(services_.analytics.get());
    }
    RecordingShare* recording_share() {
        return dynamic_cast<RecordingShare*>(services_.share.get());
    }
    RecordingLinks* recording_links() {
        return dynamic_cast<RecordingLinks*>(services_.links.get());
    }
    // Puts a share sheet in place, its focus reports wired to the engine.
    void install_share(std::unique_ptr<ShareService> share);
    const GameOptions& options() const { return options_; }
    int fps() const { return fps_; }
    void set_fps(int fps) { fps_ = fps > 0 ? fps : 60; }
    // The game asked to quit, or a stop signal arrived (see stop_game_on_signals).
    bool quit_requested() const;

    // One frame of 1/fps seconds.
    void step();
    // Frames until `seconds` have passed or the game asked to quit.
    void run_for(double seconds);

  private:
    GameOptions options_;
    int fps_;
    std::unique_ptr<ProgressStore> store_;
    Services services_;
    std::unique_ptr<engine::Engine> engine_;
};

// Lets Ctrl+C, SIGTERM and a closed terminal end the game as its own quit does: the frame loop
// stops and the engine and its save close normally. A hang-up the caller already ignores stays
// ignored (nohup).
void stop_game_on_signals();
bool stop_signal_arrived();
