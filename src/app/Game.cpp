/*
 * Builds one playable game from its options and advances it in fixed steps of 1/fps seconds.
 * Construction runs in dependency order: classes, store and services come first, then the engine
 * that uses them, then the share wiring that needs the engine. A process-wide stop flag, set by
 * signal handlers, is read between frames so that loops end normally.
 */
#include "Game.h"

#include <csignal>
#include <cstdlib>

#include "core/Consent.h"
#include "platform/anim/Animator.h"
#include "platform/audio/Audio.h"
#include "platform/engine/Camera.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/ui/Ui.h"
#include "platform/visual/Visual.h"

namespace fs = std::filesystem;

#ifndef ZORVANE_SOURCE_CONTENT
#define ZORVANE_SOURCE_CONTENT ""
#endif

void register_game_classes(engine::Registry& registry);

void register_all_classes() {
    static bool done = false;
    if (done) return;
    done = true;
    auto& r = engine::Registry::global();
    engine::register_engine_classes(r);
    engine::register_ui_classes(r);
    engine::register_visual_classes(r);
    engine::register_anim_classes(r);
    engine::register_audio_classes(r);
    register_game_classes(r);
}

fs::path default_data_dir() {
    // A variable that is set but empty counts as unset and falls through to the next choice.
    if (const char* d = std::getenv("ZORVANE_DATA_DIR"); d && *d) return d;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return fs::path(x) / "zorvane";
    if (const char* h = std::getenv("HOME"); h && *h)
        return fs::path(h) / ".local" / "share" / "zorvane";
    return fs::current_path() / "zorvane-data";
}

fs::path default_content_dir() {
    if (const char* c = std::getenv("ZORVANE_CONTENT"); c && *c) return c;
    std::error_code ec;
    // An installed game: PREFIX/bin/zorvane reads PREFIX/share/zorvane.
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        // The first parent_path drops the program's name and the second drops bin, so
        // /usr/bin/zorvane gives /usr/share/zorvane.
        fs::path installed = exe.parent_path().parent_path() / "share" / "zorvane";
        if (fs::exists(installed / "scenes" / "manifest.json", ec)) return installed;
    }
    fs::path source = ZORVANE_SOURCE_CONTENT;
    if (!source.empty() && fs::exists(source / "scenes" / "manifest.json", ec)) return source;
    return fs::current_path() / "content";
}

Game::Game(const GameOptions& options)
    : options_(options), fps_(options.fps > 0 ? options.fps : 60) {
    register_all_classes();
    store_ = ProgressStore::open(options_.data_dir);
    services_ = Services::headless(options_.data_dir);
    engine_ = std::make_unique<engine::Engine>(engine::Content(options_.content_dir), *store_);
    engine_->set_services(&services_);
    // The share service is taken out and put back through install_share to get its focus callback,
    // which needs engine_ to exist already.
    install_share(services_.share.take());
    engine_->seed(options_.seed);
    // The engine's input joins the loop first: touches that ended go after the frame that saw
    // them end, before anything later draws.
    engine::Input::of(*engine_);
    // A save that declined consent keeps ads non-personalised and analytics silent from the
    // first frame, whichever scene a run opens first.
    consent::apply();
}

Game::~Game() {
    // The scene goes first: its components may still talk to the store and services.
    engine_.reset();
}

void Game::install_share(std::unique_ptr<ShareService> share) {
    services_.share = std::move(share);
    // The callback keeps this plain pointer, so it may run only while engine_ is alive.
    engine::Engine* eng = engine_.get();
    services_.share->focus_changed = [eng](bool focused) {
        eng->application_focus_changed(focused);
    };
}

namespace {
// A handler may interrupt code at any point, so it only sets a flag of the type the standard
// allows it to write.
volatile std::sig_atomic_t stop_signal = 0;
extern "C" void note_stop_signal(int) {
    stop_signal = 1;
}
}  // namespace

void stop_game_on_signals() {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction now {};
        // Only SIGHUP keeps an inherited ignore; SIGINT and SIGTERM get the handler regardless.
        if (sigaction(sig, nullptr, &now) == 0 && now.sa_handler == SIG_IGN && sig == SIGHUP)
            continue;
        struct sigaction stop {};
        stop.sa_handler = note_stop_signal;
        sigemptyset(&stop.sa_mask);
        sigaction(sig, &stop, nullptr);
    }
}

bool stop_signal_arrived() {
    return stop_signal != 0;
}

bool Game::quit_requested() const {
    return stop_signal != 0 || services_.quit->quit_requested();
}

void Game::step() {
    engine_->frame(1.0 / fps_);
}

void Game::run_for(double seconds) {
    // Adding 0.5 rounds to the nearest frame: at 60 fps, 0.01 s gives 1.1 and runs one frame,
    // while 0.008 s gives 0.98 and runs none.
    long long frames = static_cast<long long>(seconds * fps_ + 0.5);
    for (long long i = 0; i < frames && !quit_requested(); ++i) step();
}
