#include "OverlayAds.h"

#include <cmath>

#include "platform/log/Log.h"

namespace {

// Above every canvas of the game's own scenes.
constexpr int kOverlayOrder = 1000;

engine::Object* overlay_root(const char* name) {
    if (!engine::Engine::has_current()) return nullptr;
    return engine::engine().scene().root(name);
}

void remove_overlay(const char* name) {
    if (engine::Object* o = overlay_root(name); o && !o->destroy_pending())
        engine::engine().destroy(o);
}

engine::Object* make_canvas(const char* name, int order) {
    engine::Object* root = engine::engine().create_object(name);
    root->add_component<engine::Canvas>()->sort_order = order;
    return root;
}

engine::Object* make_rect(const std::string& name, engine::Object* parent, engine::Vec3 anchor_min,
                          engine::Vec3 anchor_max, engine::Vec3 offset_min,
                          engine::Vec3 offset_max) {
    engine::Object* o = engine::engine().create_object(name, parent);
    auto* rect = o->add_component<engine::UiRect>();
    rect->anchor_min = anchor_min;
    rect->anchor_max = anchor_max;
    rect->offset_min = offset_min;
    rect->offset_max = offset_max;
    return o;
}

engine::Object* full_panel(engine::Object* parent, engine::Color color) {
    engine::Object* panel = make_rect("Panel", parent, {0, 0, 0}, {1, 1, 0}, {}, {});
    panel->add_component<engine::Image>()->color = color;
    return panel;
}

engine::Text* add_text(engine::Object* parent, const std::string& name, const std::string& words,
                       engine::Vec3 anchor_min, engine::Vec3 anchor_max) {
    engine::Object* o = make_rect(name, parent, anchor_min, anchor_max, {}, {});
    auto* text = o->add_component<engine::Text>();
    text->text = words;
    text->color = {1, 1, 1, 1};
    return text;
}

// A "Close" button in the top right corner of the panel.
engine::Button* add_close(engine::Object* panel) {
    engine::Object* o =
        make_rect("Close", panel, {1, 1, 0}, {1, 1, 0}, {-110, -70, 0}, {-10, -10, 0});
    o->add_component<engine::Image>()->color = {0.8f, 0.2f, 0.2f, 1};
    add_text(o, "Label", "Close", {0, 0, 0}, {1, 1, 0});
    return o->add_component<engine::Button>();
}

std::string seconds_text(float seconds) {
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
    on_completed = nullptr;
    engine::engine().destroy(&object());
}

void OverlayAds::show_interstitial() {
    if (!engine::Engine::has_current()) return;
    if (engine::Object* shown = overlay_root(kInterstitial); shown && !shown->destroy_pending())
        return;  // one at a time
    engine::Object* root = make_canvas(kInterstitial, kOverlayOrder);
    engine::Object* panel = full_panel(root, {0.05f, 0.05f, 0.1f, 0.95f});
    add_text(panel, "Title", ad_title(), {0.2f, 0.4f, 0}, {0.8f, 0.6f, 0});
    add_close(panel)->add_listener([] { remove_overlay(kInterstitial); });
    logging::info("ads: interstitial shown");
}

void OverlayAds::show_top_banner() {
    if (!engine::Engine::has_current()) return;
    if (engine::Object* shown = overlay_root(kBanner); shown && !shown->destroy_pending()) return;
    engine::Object* root = make_canvas(kBanner, kOverlayOrder - 1);
    engine::Object* strip = make_rect("Strip", root, {0, 1, 0}, {1, 1, 0}, {0, -60, 0}, {0, 0, 0});
    strip->add_component<engine::Image>()->color = {0.9f, 0.8f, 0.2f, 1};
    add_text(strip, "Title", ad_title(), {0, 0, 0}, {1, 1, 0})->color = {0, 0, 0, 1};
}

void OverlayAds::hide_banner() {
    remove_overlay(kBanner);
}

void OverlayAds::show_rewarded(std::function<void()> on_completed) {
    if (!engine::Engine::has_current()) return;
    if (engine::Object* older = overlay_root(kRewarded))
        if (auto* countdown = older->get_component<RewardedCountdown>()) countdown->close();
    engine::Object* root = make_canvas(kRewarded, kOverlayOrder + 1);
    engine::Object* panel = full_panel(root, {0.1f, 0.05f, 0.05f, 0.95f});
    engine::Text* label = add_text(panel, "Countdown", seconds_text(rewarded_seconds_),
                                   {0.2f, 0.4f, 0}, {0.8f, 0.6f, 0});
    auto* countdown = root->add_component<RewardedCountdown>();
    countdown->seconds_left = rewarded_seconds_;
    countdown->on_completed = std::move(on_completed);
    countdown->label = label;
    add_close(panel)->add_listener([countdown_ref = engine::CompRef<RewardedCountdown>(countdown)] {
        if (RewardedCountdown* c = countdown_ref.get()) c->close();
    });
    logging::info("ads: rewarded video shown for ", rewarded_seconds_, " s");
}
