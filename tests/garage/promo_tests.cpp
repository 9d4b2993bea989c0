// Interstitials on activation, the revive panel and rewarded videos without an ad layer.
#include "GarageTestScene.h"
#include "garage/IdSetter.h"
#include "platform/ui/UiInput.h"
#include "promo/OverlayAds.h"
#include "promo/RewardedVideo.h"
#include "promo/riveve_ads.h"

using namespace garage_test;

namespace {

// Exercises ad placements, the revive panel and rewarded videos, first over an ad layer that
// counts requests or over none, then over OverlayAds, which draws its ads as objects in the scene.
// Components such as the interstitial panel and the offer make the requests, and the coin balance
// and the shown objects tell what came of them. In the second half a closed or hidden ad leaves
// the scene only once a frame has run, so the tests advance one before looking for it.
class PromoTest : public GarageScene {
  protected:
    void make_level(bool with_ads) {
        // The reward manager and the coin display are both here because free coins are granted
        // through the two together. A balance that stays at 0 without ads is then due to the
        // absent ad layer.
        make({obj("Rewards", {comp("RewardManager")}),
              obj("Coins", {comp("Text"), comp("show_value", {{"text_value", "."}})}),
              obj("Offer", {comp("IdSetter"), comp("RewardedVideo")}),
              obj("AdPanel", {comp("Intersitial")}, json::array(), false), obj("Ingame"),
              obj("Fail"),
              obj("Revive",
                  {comp("riveve_ads", {{"fail_panel", "/Fail"}, {"ingame_panel", "/Ingame"}})},
                  json::array(), false)},
             json::object(), with_ads);
    }
};

TEST_F(PromoTest, EachActivationOfAnInterstitialPanelAsksForOne) {
    make_level(true);
    // Two passes tell a request per activation from one per scene. The panel is switched off in
    // between because setting an active panel active again is no new activation.
    for (int i = 0; i < 2; ++i) {
        find("/AdPanel")->set_active(true);
        find("/AdPanel")->set_active(false);
    }
    EXPECT_EQ(ads().interstitials, 2);
}

TEST_F(PromoTest, WithoutAnAdLayerPlacementsAndOffersDoNothing) {
    make_level(false);
    find("/AdPanel")->set_active(true);
    // The same order as a press on the offer: the id is recorded first, then the video is asked
    // for.
    component<IdSetter>("/Offer")->GetId();
    component<RewardedVideo>("/Offer")->show_rewarded_video();
    EXPECT_EQ(store().get_int("coins"), 0);
    EXPECT_TRUE(shown("/AdPanel"));
}

TEST_F(PromoTest, ReviveHidesTheLevelPanelsThenPutsThePlayerBack) {
    make_level(true);
    // Time stands still as in a stopped level, so the 1 expected after the revival must have been
    // set by revive_again.
    eng_->set_time_scale(0);
    find("/Revive")->set_active(true);
    EXPECT_FALSE(shown("/Ingame"));
    EXPECT_FALSE(shown("/Fail"));
    // Both panels were hidden when Revive opened, but only the in-game one returns; the failure
    // panel has to stay away once play goes on.
    component<riveve_ads>("/Revive")->revive_again();
    EXPECT_EQ(eng_->time_scale(), 1.0f);
    EXPECT_TRUE(shown("/Ingame"));
    EXPECT_FALSE(shown("/Fail"));
    EXPECT_FALSE(shown("/Revive"));
}

}  // namespace

namespace {

class OverlayAdsTest : public GarageScene {
  protected:
    void SetUp() override {
        GarageScene::SetUp();
        make({obj("Rewards", {comp("RewardManager")}),
              obj("Coins", {comp("Text"), comp("show_value", {{"text_value", "."}})}),
              obj("Offer", {comp("IdSetter"), comp("RewardedVideo")})});
        // The 5 is the length of a rewarded video in seconds: at 4.5 s it is still counting, at 5
        // s it pays.
        services_.ads = std::make_unique<OverlayAds>(5.0f);
        // Starting from 100 makes grants countable: 600 is one grant of 500 coins, 1100 would be
        // two.
        store().set_int("coins", 100);
    }
    // A failed ASSERT in here leaves this helper only, and the calling test runs on.
    void press_close(const char* overlay) {
        ASSERT_NE(find(std::string(overlay) + "/Panel/Close"), nullptr);
        find(std::string(overlay) + "/Panel/Close")->get_component<engine::Button>()->click();
        frames(1);
    }
    // Skips the recording of an id that a real press does, so the reward is that of the id the
    // manager starts with, the free coins.
    void offer_free_coins() { component<RewardedVideo>("/Offer")->show_rewarded_video(); }
};

TEST_F(OverlayAdsTest, InterstitialIsAPanelThePlayerCloses) {
    services_.ads->show_interstitial();
    services_.ads->show_interstitial();  // one at a time
    ASSERT_TRUE(shown(OverlayAds::kInterstitial));
    EXPECT_NE(component<engine::Canvas>(OverlayAds::kInterstitial), nullptr);
    // Three roots from SetUp plus one overlay; a second overlay would make five.
    EXPECT_EQ(eng_->scene().roots().size(), 4u);
    press_close(OverlayAds::kInterstitial);
    EXPECT_EQ(find(OverlayAds::kInterstitial), nullptr);
}

// The pause's interstitial over a paused level: taps and the back key reach the ad only, so the
// level is not resumed unseen beneath it.
TEST_F(OverlayAdsTest, InterstitialKeepsTapsAndTheBackKeyFromTheLevelBeneath) {
    make({obj("Level", {comp("Canvas")}, {obj("resume", {comp("Button"), comp("BackKey")})})});
    services_.ads = std::make_unique<OverlayAds>(5.0f);
    services_.ads->show_interstitial();
    const engine::Scene& scene = eng_->scene();
    EXPECT_EQ(ui::button_at(ui::layout_ui(scene, 1280, 720), 640, 360), nullptr);
    // A non-empty result says that the tap did not get through; the click count below confirms it.
    EXPECT_NE(ui::tap(scene, *find("/Level/resume"), 1280, 720), "");
    EXPECT_TRUE(ui::press_back_key(scene, 1280, 720));
    frames(1);
    EXPECT_EQ(find(OverlayAds::kInterstitial), nullptr);
    EXPECT_EQ(find("/Level/resume")->get_component<engine::Button>()->clicks(), 0);
    // The first back press went to the ad and closed it. With the ad gone, the same key reaches
    // the level's button, so the key was held back and not lost for good.
    EXPECT_TRUE(ui::press_back_key(scene, 1280, 720));
    EXPECT_EQ(find("/Level/resume")->get_component<engine::Button>()->clicks(), 1);
}

// An interstitial over a result panel is a dialog over it, not a second panel.
TEST_F(OverlayAdsTest, AnInterstitialIsADialogOverThePanelNotASecondPanel) {
    make({obj("Level", {comp("Canvas")},
              {obj("fail_panel", {comp("Image")}, {obj("home", {comp("Button")})})})});
    services_.ads = std::make_unique<OverlayAds>(5.0f);
    services_.ads->show_interstitial();
    auto items = ui::layout_ui(eng_->scene(), 1280, 720);
    auto panels = ui::shown_panels(items, 1280, 720);
    ASSERT_EQ(panels.size(), 1u);
    EXPECT_EQ(panels[0], find("/Level/fail_panel"));
    auto dialogs = ui::dialogs(items);
    ASSERT_EQ(dialogs.size(), 1u);
    // The dialog is the panel inside the overlay, not the overlay's root, hence the comparison
    // with its parent.
    EXPECT_EQ(dialogs[0]->parent(), find(OverlayAds::kInterstitial));
}

TEST_F(OverlayAdsTest, BannerIsAStripAcrossTheTop) {
    services_.ads->show_top_banner();
    ASSERT_TRUE(shown(std::string(OverlayAds::kBanner) + "/Strip"));
    auto* strip = component<engine::UiRect>(std::string(OverlayAds::kBanner) + "/Strip");
    // Anchors are fractions of the screen with y growing upwards, so a lower edge anchored at 1
    // hangs the strip from the top.
    EXPECT_EQ(strip->anchor_min.y, 1.0f);
    EXPECT_EQ(strip->anchor_max.x, 1.0f);
    services_.ads->hide_banner();
    frames(1);
    EXPECT_EQ(find(OverlayAds::kBanner), nullptr);
}

TEST_F(OverlayAdsTest, AVideoWatchedToTheEndGrantsOnceAndEvenWhilePaused) {
    offer_free_coins();
    eng_->set_time_scale(0);
    // Nine half-second frames make 4.5 s. The half second left is shown rounded up, as 1 s, and
    // the count runs on although the time scale is 0.
    frames(9, 0.5);
    EXPECT_EQ(store().get_int("coins"), 100);
    EXPECT_EQ(text(std::string(OverlayAds::kRewarded) + "/Panel/Countdown"), "Reward in 1 s");
    frames(1, 0.5);
    EXPECT_EQ(store().get_int("coins"), 600);
    // Ten more seconds, enough for two further videos, must not pay again.
    frames(20, 0.5);
    EXPECT_EQ(store().get_int("coins"), 600);
    EXPECT_EQ(find(OverlayAds::kRewarded), nullptr);
}

TEST_F(OverlayAdsTest, AVideoClosedEarlyOrReplacedGrantsNothing) {
    offer_free_coins();
    frames(5, 0.5);
    press_close(OverlayAds::kRewarded);
    // The video was closed at 2.5 s; these 10 s would have carried it well past its end.
    frames(20, 0.5);
    EXPECT_EQ(store().get_int("coins"), 100);

    offer_free_coins();
    frames(5, 0.5);
    offer_free_coins();  // the first can no longer complete
    // 15 s would let both videos finish if the first still ran. The balance then tells them apart:
    // 600 for one grant, 1100 for two.
    frames(30, 0.5);
    EXPECT_EQ(store().get_int("coins"), 600);
}

}  // namespace
