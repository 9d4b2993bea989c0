/*
 * Shows ads as overlays, each kind under a fixed root name by which later calls find it. An
 * interstitial or banner request is dropped while one of its kind shows, whereas a rewarded
 * request replaces the video before it. A rewarded video is driven by the RewardedCountdown on its
 * root, which ends either in on_frame with the completion or in close without it. The sort orders
 * put the banner (999) under the interstitial (1000) and the rewarded video (1001) over both.
 */
#include "OverlayAds.h"

#include <cmath>

#include "Overlay.h"
#include "platform/log/Log.h"

namespace {

std::string seconds_text(float seconds) {
    // Rounded up, so 4.2 s left reads as 5 and 0 appears only when the time has run out.
    return "Reward in " + std::to_string(static_cast<int>(std::ceil(seconds))) + " s";
}

}  // namespace

void RewardedCountdown::on_frame() {
    seconds_left -= engine::engine().real_delta_time();
    if (engine::Text* text = label.get())
        text->text = seconds_text(seconds_left > 0 ? seconds_left : 0);
    if (seconds_left > 0 || !on_completed) return;
    // Taken out first: the completion runs once, even if it asks for another video.
    std::function<void()> done = std::move(on_completed);
    on_completed = nullptr;
    engine::engine().destroy(&object());
    done();
}

void RewardedCountdown::close() {
    // Emptied before the destruction is requested: the object may live on until the end of the
    // frame, and on_frame must not find a completion to run in that time.
    on_completed = nullptr;
    engine::engine().destroy(&object());
}

void OverlayAds::show_interstitial() {
    if (!engine::Engine::has_current()) return;
    // An overlay that is closed but not yet gone does not count as shown, so a new one can open in
    // the same frame.
    if (engine::Object* shown = overlay::root(kInterstitial); shown && !shown->destroy_pending())
        return;  // one at a time
    engine::Object* root = overlay::make_canvas(kInterstitial, overlay::kOrder);
    engine::Object* panel = overlay::full_panel(root, {0.05f, 0.05f, 0.1f, 0.95f});
    overlay::add_text(panel, "Title", ad_title(), {0.2f, 0.4f, 0}, {0.8f, 0.6f, 0});
    overlay::add_close(panel)->add_listener([] { overlay::remove(kInterstitial); });
    logging::info("ads: interstitial shown");
}

void OverlayAds::show_top_banner() {
    if (!engine::Engine::has_current()) return;
    if (engine::Object* shown = overlay::root(kBanner); shown && !shown->destroy_pending()) return;
    engine::Object* root = overlay::make_canvas(kBanner, overlay::kOrder - 1);
    // Anchored to the top edge over the full width and reaching 60 down from it.
    engine::Object* strip =
        overlay::make_rect("Strip", root, {0, 1, 0}, {1, 1, 0}, {0, -60, 0}, {0, 0, 0});
    strip->add_component<engine::Image>()->color = {0.9f, 0.8f, 0.2f, 1};
    overlay::add_text(strip, "Title", ad_title(), {0, 0, 0}, {1, 1, 0})->color = {0, 0, 0, 1};
}

void OverlayAds::hide_banner() {
    overlay::remove(kBanner);
}

void OverlayAds::show_rewarded(std::function<void()> on_completed) {
    if (!engine::Engine::has_current()) return;
    if (engine::Object* older = overlay::root(kRewarded))
        if (auto* countdown = older->get_component<RewardedCountdown>()) countdown->close();
    engine::Object* root = overlay::make_canvas(kRewarded, overlay::kOrder + 1);
    engine::Object* panel = overlay::full_panel(root, {0.1f, 0.05f, 0.05f, 0.95f});
    // The text starts at the full time, so the label is right before the first on_frame rewrites
    // it.
    engine::Text* label = overlay::add_text(panel, "Countdown", seconds_text(rewarded_seconds_),
                                            {0.2f, 0.4f, 0}, {0.8f, 0.6f, 0});
    // Placed on the root, not the panel: destroying its own object then removes the whole overlay,
    // and the lookup above finds the countdown straight from the root.
    auto* countdown = root->add_component<RewardedCountdown>();
    countdown->seconds_left = rewarded_seconds_;
    countdown->on_completed = std::move(on_completed);
    countdown->label = label;
    // The listener keeps a reference and tests it at the press, so it does nothing once the
    // countdown is gone.
    overlay::add_close(panel)->add_listener(
        [countdown_ref = engine::CompRef<RewardedCountdown>(countdown)] {
            if (RewardedCountdown* c = countdown_ref.get()) c->close();
        });
    logging::info("ads: rewarded video shown for ", rewarded_seconds_, " s");
}
