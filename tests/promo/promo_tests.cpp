// The cross-promotion strip and the share button, each on a small scene built here.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>

#include "platform/services/Services.h"
#include "platform/store/ProgressStore.h"
#include "platform/ui/Ui.h"
#include "platform/ui/UiInput.h"
#include "promo/Cross_Promotion.h"
#include "promo/DesktopShare.h"
#include "promo/sharesocial.h"

// Loads JSON scenes into a fresh engine with headless services and steps them in fixed frames to
// check how the strip moves and how a share begins and ends. A test calls make, directly or
// through a helper, before find, component or run, because those need a live engine. Presses go
// from the component into services_, whose recording versions keep the opened links and shared
// texts for the assertions. In the other direction, focus_changed carries the focus back to the
// engine, and a waiting share ends one frame later, so tests run a frame before they look at
// isProcessing.
void register_promo_classes(engine::Registry& registry);
void register_garage_classes(engine::Registry& registry);

namespace {

using nlohmann::json;

class PromoScene : public ::testing::Test {
  protected:
    // The registry is global to the process, so finding Cross_Promotion means an earlier suite on
    // this fixture has already registered the classes.
    static void SetUpTestSuite() {
        auto& registry = engine::Registry::global();
        if (registry.find("Cross_Promotion")) return;
        engine::register_ui_classes(registry);
        register_garage_classes(registry);
        register_promo_classes(registry);
    }
    void make(json objects) {
        engine::Content content;
        content.add_scene("test", {{"name", "test"}, {"objects", objects}}, true);
        // The old engine was given a reference to the old store, so it has to be destroyed before
        // store_ is replaced on the next line.
        eng_.reset();
        store_ = ProgressStore::in_memory();
        eng_ = std::make_unique<engine::Engine>(std::move(content), *store_);
        services_ = Services::headless({});
        // The share service reports focus through this callback. A test that swaps services_.share
        // loses it and must either set it again or call application_focus_changed itself.
        services_.share->focus_changed = [this](bool f) { eng_->application_focus_changed(f); };
        eng_->set_services(&services_);
        ASSERT_TRUE(eng_->load_scene_now(0));
    }
    engine::Object* find(const char* path) { return eng_->scene().find(path); }
    // The path must exist: find returns null for a missing object and the result is dereferenced
    // here.
    template <typename T>
    T* component(const char* path) {
        return find(path)->get_component<T>();
    }
    // Runs `seconds` of real time in frames of 1/60 s.
    void run(double seconds) {
        // Adding 0.5 rounds to the nearest frame. For run(1.0 / 60) the product is about 1, and
        // plain truncation of a value just below it would run no frame at all.
        const int n = static_cast<int>(seconds * 60 + 0.5);
        for (int i = 0; i < n; ++i) eng_->frame(1.0 / 60);
    }
    // The cast holds only while services_.share is the headless one that make installed, so tests
    // that put in another share service don't use this accessor.
    RecordingShare& share() { return static_cast<RecordingShare&>(*services_.share); }
    RecordingLinks& links() { return static_cast<RecordingLinks&>(*services_.links); }

    // Members are destroyed in reverse order, so the engine goes first, then the store and the
    // services it points to. Keep eng_ declared last.
    Services services_;
    std::unique_ptr<ProgressStore> store_;  // a fresh one for each engine
    std::unique_ptr<engine::Engine> eng_;
};

// --- The strip --------------------------------------------------------------------------------

json strip(json stops, bool active = true) {
    // The explicit json::array keeps the outer list an array of one object. The content starts at
    // (40, 7, 3), which matches no stop in these tests, so a coordinate that was not set to the
    // home stop would show.
    return json::array({{{"name", "Strip"},
                         {"active", active},
                         {"components",
                          {{{"class", "Cross_Promotion"},
                            {"content", "/Strip/content"},
                            {"Button_positions", stops}}}},
                         {"children", {{{"name", "content"}, {"position", {40, 7, 3}}}}}}});
}

class StripTest : public PromoScene {
  protected:
    float x() { return find("/Strip/content")->local_position().x; }
    Cross_Promotion& promo() { return *component<Cross_Promotion>("/Strip"); }
};

TEST_F(StripTest, StepsOutFiveSecondsALegPausesTwoAndComesBackAtTwiceTheSpeed) {
    make(strip({{0, 10, 0}, {-300, 10, 0}, {-600, 10, 0}}));
    // Put at the home stop, all three coordinates.
    EXPECT_EQ(find("/Strip/content")->local_position(), engine::Vec3(0, 10, 0));

    // Positions follow from the leg speeds: 300 units in 5 s is 60 per second, and the 600 back in
    // 5 s is 120. At 18.5 s the strip has been returning for 2.5 s, so it stands at -600 + 2.5 *
    // 120 = -300.
    struct Moment {
        double at;  // seconds since activation
        float x;
    };
    // Start delay 2 s; out to stop 1 by 7 s, pause to 9 s; stop 2 by 14 s, pause to 16 s; back
    // 600 units by 21 s, pause to 23 s; out again.
    const Moment moments[] = {{1.9, 0},     {4.5, -150},  {6.9, -294},  {8.9, -300},
                              {11.5, -450}, {13.9, -594}, {15.9, -600}, {18.5, -300},
                              {20.9, -12},  {22.9, 0},    {25.5, -150}};
    double now = 0;
    for (const Moment& m : moments) {
        // Moments are absolute, so only the time since the last one is run. The 2.1 tolerance
        // covers one frame at the return speed, 120 / 60 = 2 units.
        run(m.at - now);
        now = m.at;
        EXPECT_NEAR(x(), m.x, 2.1) << "at " << m.at << " s";
    }
    EXPECT_EQ(find("/Strip/content")->local_position().y, 10);
    EXPECT_EQ(promo().counter, 1);
    EXPECT_FALSE(promo().repeat);
}

TEST_F(StripTest, TheStartWaitsForGameTimeButTheMotionRunsOnWhilePaused) {
    eng_.reset();
    make(strip({{0, 0, 0}, {-300, 0, 0}, {-600, 0, 0}}, false));
    eng_->set_time_scale(0);
    // Activated with game time stopped, the strip must still be in its start delay after 5 real
    // seconds.
    find("/Strip")->set_active(true);
    run(5);
    EXPECT_FALSE(promo().starting_wait);
    EXPECT_EQ(x(), 0);

    eng_->set_time_scale(1);
    run(2.5);  // 2 s of delay, then half a second of travel
    EXPECT_NEAR(x(), -30, 1.1);
    eng_->set_time_scale(0);
    run(5);  // reaches stop 1 after 4.5 s and pauses there, game paused or not
    EXPECT_NEAR(x(), -300, 1.1);
    EXPECT_FALSE(promo().IsMoving);
    run(2.5);  // the 2 s pause is on real time too: then a second of travel
    EXPECT_NEAR(x(), -360, 2.1);
}

TEST_F(StripTest, WithTwoStopsItGoesOutAndBackAndRepeats) {
    make(strip({{0, 0, 0}, {-300, 0, 0}}));
    run(7.1);
    EXPECT_NEAR(x(), -300, 2.1);
    EXPECT_TRUE(promo().repeat);
    // The strip reached stop 1 at 7 s, pauses to 9 s and is home at 11.5 s. This run ends at 11.6
    // s, just inside the next pause, when repeat has already been cleared.
    run(2 + 2.5);  // pause, then 300 units back at 120
    EXPECT_NEAR(x(), 0, 2.1);
    EXPECT_FALSE(promo().repeat);
    run(2 + 2.4);  // pause, then out again: 16 s in, 2.5 s of the leg
    EXPECT_NEAR(x(), -150, 2.1);
}

TEST_F(StripTest, ReactivationRestartsFromHomeAndKeepsTheStartDelayPassed) {
    make(strip({{0, 0, 0}, {-300, 0, 0}, {-600, 0, 0}}));
    run(8);  // paused at stop 1
    find("/Strip")->set_active(false);
    run(5);
    find("/Strip")->set_active(true);
    // No frame has run since the activation, so the move back to the home stop must happen within
    // set_active itself.
    EXPECT_EQ(x(), 0);
    EXPECT_EQ(promo().counter, 1);
    run(1);  // no new start delay: it moves at once
    EXPECT_NEAR(x(), -60, 1.1);
}

TEST_F(StripTest, EachLinkButtonOpensExactlyItsString) {
    json strip_object = strip({{0, 0, 0}, {-300, 0, 0}});
    auto& fields = strip_object[0]["components"][0];
    const std::pair<const char*, const char*> buttons[] = {
        {"Main_Menu_Game_1_Button_Pressed", "https://example.com/a?x=1&y=2"},
        {"Main_Menu_Game_2_Button_Pressed", ""},
        {"Main_Menu_Game_3_Button_Pressed", "market://details?id=one"},
        {"GamePlay_Game_1_Button_Pressed", " spaced out ; not checked "},
        {"GamePlay_Game_2_Button_Pressed", "https://example.com/b"},
        {"GamePlay_Game_3_Button_Pressed", "https://example.com/c"}};
    const char* link_fields[] = {"Cp_MM_Button_1_Link", "Cp_MM_Button_2_Link",
                                 "Cp_MM_Button_3_Link", "Cp_Gp_Button_1_Link",
                                 "Cp_Gp_Button_2_Link", "Cp_Gp_Button_3_Link"};
    // The two arrays are paired by index: buttons[i] must open the link stored in link_fields[i].
    // The fields have to be filled before make, which builds the component from this JSON.
    for (size_t i = 0; i < 6; ++i) fields[link_fields[i]] = buttons[i].second;
    make(strip_object);

    auto* promo_component = find("/Strip")->get_component("Cross_Promotion");
    for (const auto& [op, link] : buttons) {
        // The handler is looked up by name in the class registration, so a renamed or unregistered
        // operation fails here.
        const engine::OpInfo* info = promo_component->class_info()->find_op(op);
        ASSERT_NE(info, nullptr) << op;
        info->call(promo_component, engine::Value::none());
        ASSERT_FALSE(links().opened.empty());
        EXPECT_EQ(links().opened.back(), link) << op;
    }
    // Checking only the last link would miss a press that opened its link twice; the total of six
    // rules that out.
    EXPECT_EQ(links().opened.size(), 6u);
}

// --- The share button -----------------------------------------------------------------------

class ShareTest : public PromoScene {
  protected:
    void make_button(const char* link = "https://play.example.com/zorvane") {
        json button = {{"class", "Button"}};
        // The "." path makes the Button on the same object the one that starts the share, so
        // clicking /Share reaches sharesocial.
        json behaviour = {{"class", "sharesocial"}, {"shareButton", "."}, {"download_link", link}};
        make(json::array({{{"name", "Share"}, {"components", {button, behaviour}}}}));
    }
    void press() { component<engine::Button>("/Share")->click(); }
    sharesocial& button() { return *component<sharesocial>("/Share"); }
};

TEST_F(ShareTest, TheMessageIsTheChallengeWithItsLineBreaksAndTheLink) {
    make_button();
    press();
    ASSERT_EQ(share().shared.size(), 1u);
    EXPECT_EQ(share().shared[0].subject, "I challenge you to beat my high score in Zorvane");
    // The match is exact, including the space before the first line break and the blank line ahead
    // of the link.
    EXPECT_EQ(share().shared[0].body,
              "I challenge you to beat my high score in Zorvane. Get the Zorvane app from the "
              "link below. \nCheers\n\nhttps://play.example.com/zorvane");
    EXPECT_EQ(share().shared[0].chooser_title, "Share your high score");
}

TEST_F(ShareTest, OneSheetPerShareUntilTheGameHasTheFocusAgain) {
    make_button();
    press();
    press();  // a quick second press
    run(1);
    press();  // the sheet is still open
    EXPECT_EQ(share().shared.size(), 1u);
    EXPECT_TRUE(button().isProcessing);
    EXPECT_FALSE(button().isFocus);

    ASSERT_TRUE(share().player_returns());
    EXPECT_TRUE(button().isFocus);
    // The returning focus only sets isFocus. isProcessing is cleared when the frame runs, and
    // until then another press would be ignored.
    run(1.0 / 60);  // the share ends in the next frame
    EXPECT_FALSE(button().isProcessing);
    press();
    EXPECT_EQ(share().shared.size(), 2u);
}

TEST_F(ShareTest, DeactivatedMidShareTheButtonStaysSpent) {
    make_button();
    press();
    find("/Share")->set_active(false);
    // The focus returns while the object is inactive. Neither that nor the second of frames after
    // reactivation ends the share, so isProcessing stays set and the next press is refused.
    share().player_returns();
    find("/Share")->set_active(true);
    run(1);
    press();
    EXPECT_TRUE(button().isProcessing);
    EXPECT_EQ(share().shared.size(), 1u);
}

// A share service that reports no sheet. It counts calls to share_text so that a test can prove
// the button asked available first.
class NoSheet : public ShareService {
  public:
    bool available() const override { return false; }
    void share_text(const std::string&, const std::string&, const std::string&) override {
        ++calls;
    }
    int calls = 0;
};

TEST_F(ShareTest, WithoutASheetNothingOpensAndTheShareStillWaitsForTheFocus) {
    make_button();
    auto sheetless = std::make_unique<NoSheet>();
    NoSheet* sheet = sheetless.get();
    // The engine holds a pointer to services_, so swapping the member takes effect without another
    // set_services. The raw pointer stays valid because services_ now owns the object.
    services_.share = std::move(sheetless);
    press();
    run(1);
    EXPECT_EQ(sheet->calls, 0);
    EXPECT_TRUE(button().isProcessing);
    // NoSheet has no focus_changed callback set, so the engine is told directly.
    eng_->application_focus_changed(true);
    run(1.0 / 60);
    EXPECT_FALSE(button().isProcessing);
}

}  // namespace

namespace {

// --- The desktop share sheet ------------------------------------------------------------------

class DesktopShareTest : public PromoScene {
  protected:
    void SetUp() override {
        make(json::array(
            {{{"name", "Share"},
              {"components",
               {{{"class", "Button"}}, {{"class", "sharesocial"}, {"shareButton", "."}}}}}}));
        // The callback stands in for the system clipboard: it stores the text in the fixture and
        // returns true to report success.
        auto sheet = std::make_unique<DesktopShare>([this](const std::string& text) {
            clipboard = text;
            return true;
        });
        // The callback set by make belonged to the share service being replaced. Without this
        // line, closing the notice would not reach the engine and the share would never end.
        sheet->focus_changed = [this](bool f) { eng_->application_focus_changed(f); };
        desktop = sheet.get();
        services_.share = std::move(sheet);
    }
    std::string clipboard;
    DesktopShare* desktop = nullptr;
};

TEST_F(DesktopShareTest, TheMessageGoesOnTheClipboardAndClosingTheNoticeGivesTheFocusBack) {
    component<engine::Button>("/Share")->click();
    EXPECT_EQ(clipboard,
              std::string(sharesocial::kSubject) + "\n\n" + sharesocial::message_body(""));
    ASSERT_NE(find("/ShareNotice"), nullptr);
    auto& button = *component<sharesocial>("/Share");
    EXPECT_FALSE(button.isFocus);
    run(1);
    EXPECT_TRUE(button.isProcessing);
    // A dialog: the share button beneath waits, and the back key closes the notice.
    EXPECT_NE(ui::tap(eng_->scene(), *find("/Share"), 1280, 720), "");
    // The back key only starts the closing; the frame that follows removes the notice, returns the
    // focus and ends the share.
    EXPECT_TRUE(ui::press_back_key(eng_->scene(), 1280, 720));
    run(1.0 / 60);
    EXPECT_EQ(find("/ShareNotice"), nullptr);
    EXPECT_TRUE(button.isFocus);
    EXPECT_FALSE(button.isProcessing);

    // Left alone, the notice closes by itself.
    component<engine::Button>("/Share")->click();
    // The extra 0.1 s is six frames, enough for the timer to expire and for the share to see the
    // focus and finish.
    run(DesktopShare::kNoticeSeconds + 0.1);
    EXPECT_EQ(find("/ShareNotice"), nullptr);
    EXPECT_FALSE(button.isProcessing);
}

}  // namespace
