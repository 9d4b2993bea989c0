#pragma once
// The desktop ad layer: no ad network, but every ad shows as an overlay of the current scene so
// the flow around it can be played. An interstitial is a full-screen panel the player closes,
// the top banner a strip across the top, and a rewarded video a countdown the player either
// watches to the end (its completion runs then, once) or closes early (nothing runs). Overlays
// belong to the scene they were shown in and go with it.

#include <functional>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/services/Services.h"
#include "platform/ui/Ui.h"

// Counts down a rewarded video in real time (ads play on while the game is paused).
class RewardedCountdown : public engine::Component {
  public:
    float seconds_left = 0;
    std::function<void()> on_completed;
    engine::CompRef<engine::Text> label;  // shows the seconds left

    void on_frame() override;
    // Closes the overlay without completion.
    void close();
};

class OverlayAds : public AdService {
  public:
    // Names of the overlay objects (scripts and tests find them by these).
    static constexpr const char* kInterstitial = "AdOverlay.Interstitial";
    static constexpr const char* kBanner = "AdOverlay.Banner";
    static constexpr const char* kRewarded = "AdOverlay.Rewarded";

    explicit OverlayAds(float rewarded_seconds = 5) : rewarded_seconds_(rewarded_seconds) {}

    void show_interstitial() override;
    void show_top_banner() override;
    void hide_banner() override;
    bool rewarded_ready() const override { return true; }
    // A request while a video shows replaces it: the older one can no longer complete.
    void show_rewarded(std::function<void()> on_completed) override;

  private:
    // What the overlays say they are: a player who declined consent sees that it is honoured.
    std::string ad_title() const {
        return personalised() ? "Advertisement" : "Advertisement (not personalised)";
    }
    float rewarded_seconds_;
};
