// Layout, what a tap reaches, the press rule and the back key: the rules every platform shares.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/store/ProgressStore.h"
#include "platform/ui/Ui.h"
#include "platform/ui/UiFocus.h"
#include "platform/ui/UiInput.h"
#include "platform/ui/UiLayout.h"

using namespace engine;
using nlohmann::json;

namespace {

json rect(json amin, json amax, json omin, json omax) {
    return {{"class", "UiRect"},
            {"anchor_min", amin},
            {"anchor_max", amax},
            {"offset_min", omin},
            {"offset_max", omax}};
}

const json kFull = rect({0, 0, 0}, {1, 1, 0}, {0, 0, 0}, {0, 0, 0});
// A 200 x 100 box centred on the screen.
const json kCentre = rect({0.5, 0.5, 0}, {0.5, 0.5, 0}, {-100, -50, 0}, {100, 50, 0});

json button(const std::string& name, json r, bool pressable = true, bool back = false) {
    json comps = json::array({r, {{"class", "Button"}, {"interactable", pressable}}});
    if (back) comps.push_back({{"class", "BackKey"}});
    return {{"name", name}, {"components", comps}};
}

json element(const std::string& name, json comps, json children = json::array()) {
    return {{"name", name}, {"components", comps}, {"children", children}};
}

json canvas(const std::string& name, int order, json children, json extra = json::array()) {
    json comps = json::array({{{"class", "Canvas"}, {"sort_order", order}}});
    for (auto& c : extra) comps.push_back(c);
    return element(name, comps, children);
}

class UiTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (!Registry::global().find("Button")) register_ui_classes(Registry::global());
    }
    void make(json objects) {
        Content content;
        content.add_scene("s", {{"name", "s"}, {"objects", objects}}, true);
        eng_.reset();
        store_ = ProgressStore::in_memory();
        eng_ = std::make_unique<Engine>(std::move(content), *store_);
        eng_->load_scene_now(0);
    }
    Object* find(const std::string& path) { return eng_->scene().find(path); }
    std::vector<ui::UiItem> items() { return ui::layout_ui(eng_->scene(), 1280, 720); }
    const ui::Rect& rect_of(const std::string& path) {
        static const ui::Rect none;
        auto all = items();
        const ui::UiItem* it = ui::item_of(all, find(path));
        if (!it) {
            ADD_FAILURE() << path << " is not laid out";
            return none;
        }
        last_ = it->rect;
        return last_;
    }
    Object* hit(float x = 640, float y = 360) { return ui::button_at(items(), x, y); }
    Object* back() { return ui::back_button(items()); }
    int clicks(const std::string& path) { return find(path)->get_component<Button>()->clicks(); }

    std::unique_ptr<ProgressStore> store_;  // a fresh one for each engine
    std::unique_ptr<Engine> eng_;
    ui::Rect last_;
};

// A canvas of 1280 x 720 with a bar stretched along the bottom and a centred 200 x 100 box.
json layout_scene() {
    return json::array({canvas(
        "UI", 0,
        json::array(
            {element("bar", json::array({rect({0, 0, 0}, {1, 0, 0}, {10, 0, 0}, {-10, 50, 0})})),
             element("box", json::array({kCentre}), json::array({element("fill", {})}))}))});
}

TEST_F(UiTest, AnchorsHoldAtAnySizeAndAspect) {
    make(layout_scene());
    struct Case {
        int w, h;
        ui::Rect bar, box;
    };
    const Case cases[] = {
        {1280, 720, {10, 0, 1260, 50}, {540, 310, 200, 100}},
        // Twice the size: everything doubles.
        {2560, 1440, {20, 0, 2520, 100}, {1080, 620, 400, 200}},
        // Square window: the reference frame fits the width (scale 1000/1280); the bar still
        // spans the width and the box stays centred.
        {1000, 1000, {7.8125f, 0, 984.375f, 39.0625f}, {421.875f, 460.9375f, 156.25f, 78.125f}},
    };
    for (const Case& c : cases) {
        auto all = ui::layout_ui(eng_->scene(), c.w, c.h);
        for (auto [path, want] : {std::pair{"/UI/bar", c.bar}, std::pair{"/UI/box", c.box}}) {
            const ui::UiItem* it = ui::item_of(all, find(path));
            ASSERT_NE(it, nullptr) << path;
            EXPECT_NEAR(it->rect.x, want.x, 0.01) << path << " at " << c.w << "x" << c.h;
            EXPECT_NEAR(it->rect.y, want.y, 0.01) << path << " at " << c.w << "x" << c.h;
            EXPECT_NEAR(it->rect.w, want.w, 0.01) << path << " at " << c.w << "x" << c.h;
            EXPECT_NEAR(it->rect.h, want.h, 0.01) << path << " at " << c.w << "x" << c.h;
        }
        // Without a UiRect an element fills its parent.
        EXPECT_NEAR(ui::item_of(all, find("/UI/box/fill"))->rect.w, c.box.w, 0.01);
    }
}

TEST_F(UiTest, ScaleShrinksAnElementAndItsChildrenAboutTheCentre) {
    make(layout_scene());
    find("/UI/box")->set_local_scale({0.5f, 0.5f, 1});
    const ui::Rect& r = rect_of("/UI/box/fill");
    EXPECT_NEAR(r.x, 590, 0.01);
    EXPECT_NEAR(r.y, 335, 0.01);
    EXPECT_NEAR(r.w, 100, 0.01);
    EXPECT_NEAR(r.h, 50, 0.01);
}

// A canvas placed by its own UiRect (a banner, a call panel) covers only that rectangle.
TEST_F(UiTest, ACanvasWithARectSitsWhereItSays) {
    make(json::array({canvas("Banner", 0, json::array(), json::array({kCentre}))}));
    const ui::Rect& r = rect_of("/Banner");
    EXPECT_NEAR(r.x, 540, 0.01);
    EXPECT_NEAR(r.w, 200, 0.01);
}

TEST_F(UiTest, WhatCoversAButtonTakesItsTaps) {
    struct Case {
        const char* what;
        json cover;  // drawn over /UI/play, which fills the screen
        bool reaches_play;
    };
    const Case cases[] = {
        {"a panel's image", element("panel", json::array({kFull, {{"class", "Image"}}})), false},
        {"a text entry", element("entry", json::array({kCentre, {{"class", "TextEntry"}}})), false},
        {"a button that cannot be pressed", button("locked", kCentre, false), false},
        {"a label", element("label", json::array({kCentre, {{"class", "Text"}}})), true},
        {"an empty container", element("group", json::array({kFull})), true},
        {"a fully transparent image",
         element("clear", json::array({kFull, {{"class", "Image"}, {"color", "#00000000"}}})),
         true},
        {"a switched-off image",
         element("off", json::array({kFull, {{"class", "Image"}, {"enabled", false}}})), true},
    };
    for (const Case& c : cases) {
        make(json::array({canvas("UI", 0, json::array({button("play", kFull), c.cover}))}));
        EXPECT_EQ(hit() == find("/UI/play"), c.reaches_play) << c.what;
    }
}

TEST_F(UiTest, ATapOnAnIconIsItsButtons) {
    make(json::array(
        {canvas("UI", 0,
                json::array({element(
                    "buy", json::array({kCentre, {{"class", "Button"}}}),
                    json::array({element("icon", json::array({{{"class", "Image"}}}))}))}))}));
    EXPECT_EQ(hit(), find("/UI/buy"));
    EXPECT_EQ(ui::text_entry_at(items(), 640, 360), nullptr);
}

TEST_F(UiTest, ACanvasOfAHigherOrderIsOnTop) {
    make(json::array({canvas("High", 1, json::array({button("over", kFull)})),
                      canvas("Low", 0, json::array({button("under", kFull)}))}));
    EXPECT_EQ(hit(), find("/High/over"));
    find("/High")->set_active(false);
    EXPECT_EQ(hit(), find("/Low/under"));
    EXPECT_EQ(hit(-5, 360), nullptr);
}

TEST_F(UiTest, AClickIsAPressAndAReleaseOnTheSameButton) {
    json left = rect({0, 0, 0}, {0.5, 1, 0}, {0, 0, 0}, {0, 0, 0});
    json right = rect({0.5, 0, 0}, {1, 1, 0}, {0, 0, 0}, {0, 0, 0});
    make(json::array({canvas("UI", 0, json::array({button("a", left), button("b", right)}))}));
    ui::Pointer p;
    p.down(eng_->scene(), 1280, 720, 100, 360);
    EXPECT_EQ(p.pressed(), find("/UI/a"));
    EXPECT_FALSE(p.up(eng_->scene(), 1280, 720, 1000, 360));  // slid off onto b
    EXPECT_EQ(p.pressed(), nullptr);
    p.down(eng_->scene(), 1280, 720, 100, 360);
    EXPECT_TRUE(p.up(eng_->scene(), 1280, 720, 120, 300));
    EXPECT_EQ(clicks("/UI/a"), 1);
    EXPECT_EQ(clicks("/UI/b"), 0);
}

// The pause panel's Resume is the back button; a full-screen overlay over it (an ad) or a panel
// whose backdrop covers the level's buttons keeps the key from reaching it.
TEST_F(UiTest, TheBackKeyReachesOnlyAnUncoveredBackButton) {
    make(json::array(
        {canvas(
             "Level", 0,
             json::array({button("pause", rect({0, 1, 0}, {0, 1, 0}, {20, -100, 0}, {100, -20, 0}),
                                 true, true),
                          element("pause_panel", json::array({kCentre, {{"class", "Image"}}}),
                                  json::array({button("resume", kFull, true, true)}))})),
         canvas("Overlay", 5,
                json::array({element("ad", json::array({kFull, {{"class", "Image"}}}),
                                     json::array({button("close", kCentre)}))}))}));
    EXPECT_EQ(back(), nullptr);
    EXPECT_FALSE(ui::press_back_key(eng_->scene(), 1280, 720));
    EXPECT_EQ(clicks("/Level/pause_panel/resume"), 0);
    // With a back key of its own the overlay takes it.
    find("/Overlay/ad/close")->add_component<BackKey>();
    EXPECT_EQ(back(), find("/Overlay/ad/close"));
    find("/Overlay")->set_active(false);
    // Resume is drawn over the pause button's panel; the pause button itself is uncovered, but
    // the top-most uncovered back button wins.
    EXPECT_EQ(back(), find("/Level/pause_panel/resume"));
    find("/Level/pause_panel")->set_active(false);
    EXPECT_EQ(back(), find("/Level/pause"));
    find("/Level/pause")->get_component<Button>()->set_pressable(false);
    EXPECT_EQ(back(), nullptr);
}

TEST_F(UiTest, AScriptTapSaysWhatIsInTheWay) {
    make(json::array(
        {canvas("UI", 0,
                json::array({button("shop", kCentre),
                             element("name", json::array({kCentre, {{"class", "TextEntry"}}})),
                             button("flat", rect({0, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, 0}))}))}));
    const Scene& scene = eng_->scene();
    EXPECT_EQ(ui::tap(scene, *find("/UI/shop"), 1280, 720), "/UI/shop is covered by /UI/name");
    EXPECT_EQ(clicks("/UI/shop"), 0);
    EXPECT_EQ(ui::tap(scene, *find("/UI/flat"), 1280, 720), "/UI/flat has no area on the screen");
    find("/UI/name")->set_active(false);
    EXPECT_EQ(ui::tap(scene, *find("/UI/shop"), 1280, 720), "");
    EXPECT_EQ(clicks("/UI/shop"), 1);
}

std::string paths(const std::vector<Object*>& objects) {
    std::string out;
    for (Object* o : objects) out += (out.empty() ? "" : " ") + o->path();
    return out;
}

// A menu: a bare backdrop, a panel with a button, a small bar, and a dialog over the panel.
json menu_scene() {
    json image = {{"class", "Image"}};
    json top = rect({0, 1, 0}, {1, 1, 0}, {0, -70, 0}, {0, 0, 0});
    return json::array({canvas(
        "Canvas", 0,
        json::array(
            {element("backdrop", json::array({kFull, image})),
             element("main", json::array({kFull, image}),
                     json::array(
                         {button("shop", rect({0, 0, 0}, {0, 0, 0}, {10, 10, 0}, {110, 60, 0}))})),
             element("dialog", json::array({kCentre, image, {{"class", "Modal"}}}),
                     json::array({button("close", kCentre, true, true)})),
             element("bar", json::array({top, image}), json::array({button("coins", kFull)}))}))});
}

TEST_F(UiTest, ADialogKeepsTapsAndTheBackKeyFromThePanelItOpenedOver) {
    make(menu_scene());
    // The dialog covers only the centre, but the panel's corner button waits too.
    EXPECT_EQ(hit(60, 35), nullptr);
    EXPECT_EQ(ui::why_not_tappable(eng_->scene(), *find("/Canvas/main/shop"), 1280, 720),
              "/Canvas/main/shop is covered by /Canvas/dialog");
    EXPECT_EQ(hit(), find("/Canvas/dialog/close"));
    EXPECT_EQ(back(), find("/Canvas/dialog/close"));
    // What is drawn after the dialog (the bar) still takes taps.
    EXPECT_EQ(hit(640, 700), find("/Canvas/bar/coins"));
    EXPECT_EQ(paths(ui::shown_panels(items(), 1280, 720)), "/Canvas/main");
    EXPECT_EQ(paths(ui::dialogs(items())), "/Canvas/dialog");
    find("/Canvas/dialog")->set_active(false);
    EXPECT_EQ(hit(60, 35), find("/Canvas/main/shop"));
    EXPECT_EQ(paths(ui::dialogs(items())), "");
}

TEST_F(UiTest, PanelsAreTheOutermostShownImagesWithSomethingOnThemOverAFifthOfTheScreen) {
    make(menu_scene());
    find("/Canvas/dialog")->set_active(false);
    // The backdrop holds nothing, the bar is too small, the button lies inside the panel.
    EXPECT_EQ(paths(ui::shown_panels(items(), 1280, 720)), "/Canvas/main");
    // Two panels at once are both listed: what a walk through the menu must never see.
    find("/Canvas/dialog")->get_component<Modal>()->set_enabled(false);
    find("/Canvas/dialog")->set_active(true);
    EXPECT_EQ(paths(ui::shown_panels(items(), 1280, 720)), "/Canvas/main");  // under a fifth
    find("/Canvas/dialog")->get_component<UiRect>()->offset_min = {-400, -200, 0};
    find("/Canvas/dialog")->get_component<UiRect>()->offset_max = {400, 200, 0};
    EXPECT_EQ(paths(ui::shown_panels(items(), 1280, 720)), "/Canvas/main /Canvas/dialog");
}

TEST_F(UiTest, ControlsThatHideUnderPanelsGoWhileOneIsUpAndComeBackAfter) {
    make(json::array(
        {canvas("Controls", 0, json::array({button("pedal", kCentre)}),
                json::array({{{"class", "HideUnderPanels"}}})),
         canvas("UI", 1,
                json::array({element("start", json::array({kFull, {{"class", "Image"}}}),
                                     json::array({button("play", kCentre)}))}))}));
    EXPECT_EQ(ui::item_of(items(), find("/Controls/pedal")), nullptr);
    EXPECT_EQ(ui::why_not_tappable(eng_->scene(), *find("/Controls/pedal"), 1280, 720),
              "/Controls/pedal is hidden while a panel is up");
    find("/UI/start")->set_active(false);
    EXPECT_EQ(hit(), find("/Controls/pedal"));
    EXPECT_TRUE(find("/Controls")->active_self());
}

}  // namespace

// The list of canvases is kept between layouts: it must follow every change to the trees.
TEST_F(UiTest, TheCanvasesFollowTheTreeAsItChanges) {
    make(json::array({canvas("Low", 0, json::array({button("under", kFull)}))}));
    ASSERT_EQ(hit(), find("/Low/under"));
    // A canvas made while the game runs, on top.
    Object* high = eng_->create_object("High");
    Object* over = eng_->create_object("over", high);
    high->add_component<Canvas>()->sort_order = 1;
    over->add_component<Button>();
    EXPECT_EQ(hit(), over);
    // Its canvas switched off, then moved under the low one: laid out as part of it, on top.
    high->get_component<Canvas>()->set_enabled(false);
    EXPECT_EQ(hit(), find("/Low/under"));
    high->get_component<Canvas>()->set_enabled(true);
    high->set_parent(find("/Low"));
    EXPECT_EQ(hit(), over);
    EXPECT_EQ(ui::item_of(items(), high)->rect.w, 1280);
    // Destroyed (at the frame's end), the low canvas takes taps again.
    eng_->destroy(high);
    eng_->frame(0.02);
    EXPECT_EQ(hit(), find("/Low/under"));
    eng_->destroy(find("/Low"));
    eng_->frame(0.02);
    EXPECT_EQ(hit(), nullptr);
}

// Laying one moved element out again gives exactly what a fresh layout gives, inside scaled
// and masked parents, its children included.
TEST_F(UiTest, AnElementLaidOutAgainLandsWhereAFreshLayoutPutsIt) {
    make(json::array({canvas(
        "UI", 0,
        json::array({element(
            "strip", json::array({kCentre, {{"class", "Mask"}}}),
            json::array({element(
                "mark", json::array({rect({0.3, 0.2, 0}, {0.3, 0.2, 0}, {-7, -3, 0}, {9, 11, 0})}),
                json::array({element("label", json::array({kFull}))}))}))}))}));
    find("/UI/strip")->set_local_scale({0.9f, 1.3f, 1});
    find("/UI/strip/mark")->set_local_scale({1.1f, 0.7f, 1});
    auto items = ui::layout_ui(eng_->scene(), 1013, 577);
    Object* mark = find("/UI/strip/mark");
    auto* r = mark->get_component<UiRect>();
    r->anchor_min = r->anchor_min + Vec3{0.137f, -0.071f, 0};
    r->anchor_max = r->anchor_max + Vec3{0.211f, 0.093f, 0};
    mark->set_local_position({3.3f, -1.7f, 0});
    ASSERT_TRUE(ui::lay_out_again(items, *mark));
    const auto fresh = ui::layout_ui(eng_->scene(), 1013, 577);
    ASSERT_EQ(items.size(), fresh.size());
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(items[i].object->path());
        EXPECT_EQ(items[i].object, fresh[i].object);
        const ui::Rect a = items[i].rect, b = fresh[i].rect, ca = items[i].clip, cb = fresh[i].clip;
        EXPECT_TRUE(a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h);
        EXPECT_TRUE(ca.x == cb.x && ca.y == cb.y && ca.w == cb.w && ca.h == cb.h);
        EXPECT_EQ(items[i].clipped, fresh[i].clipped);
        EXPECT_EQ(items[i].scale, fresh[i].scale);
    }
    // An element that is not laid out cannot be laid out again.
    mark->set_active(false);
    auto none = ui::layout_ui(eng_->scene(), 1013, 577);
    EXPECT_FALSE(ui::lay_out_again(none, *mark));
}

// A box at x0..x1, y0..y1 of the 1280 x 720 screen (y from the bottom).
static json at(float x0, float y0, float x1, float y1) {
    return rect({0, 0, 0}, {0, 0, 0}, {x0, y0, 0}, {x1, y1, 0});
}

// The focus moves to the nearest button that way, off-line distance counting double; it skips
// what cannot be pressed or is covered, and keeps to the dialog on top.
TEST_F(UiTest, TheFocusMovesToTheNearestReachableButtonThatWay) {
    json image = {{"class", "Image"}};
    make(json::array({canvas(
        "UI", 0,
        json::array(
            {element("panel", json::array({kFull, image}),
                     json::array({button("a", at(100, 500, 200, 550)),
                                  button("on_line", at(500, 500, 600, 550)),
                                  button("near_off", at(260, 300, 360, 350)),
                                  button("locked", at(100, 400, 200, 450), false),
                                  button("below", at(100, 200, 200, 250)),
                                  button("covered", at(100, 100, 200, 150)),
                                  element("cover", json::array({at(90, 90, 210, 160), image}))})),
             element("dialog", json::array({kCentre, image, {{"class", "Modal"}}}),
                     json::array({button("ok", kFull)}))}))}));
    find("/UI/dialog")->set_active(false);
    auto all = items();
    auto path = [](const Object* o) { return o ? o->path() : std::string("none"); };
    EXPECT_EQ(path(ui::first_focus(all, 1280, 720)), "/UI/panel/a");
    struct Move {
        const char* from;
        int dx, dy;
        const char* to;
    };
    const Move moves[] = {
        {"a", 1, 0, "on_line"},          // farther, but on the line
        {"a", 0, -1, "below"},           // over the locked one
        {"below", 0, -1, "below"},       // the covered one takes no tap: nothing that way
        {"near_off", -1, 0, "below"},    // the nearer edge of the two on the left
        {"on_line", 0, -1, "near_off"},  // the only one below it
        {"a", -1, 0, "a"},               // nothing: it stays
    };
    for (const Move& m : moves)
        EXPECT_EQ(path(ui::focus_toward(all, 1280, 720, find(std::string("/UI/panel/") + m.from),
                                        m.dx, m.dy)),
                  std::string("/UI/panel/") + m.to)
            << m.from << " " << m.dx << "," << m.dy;
    // Tab: rows from the top, left to right, and round.
    std::string order;
    const Object* at_now = find("/UI/panel/a");
    for (int i = 0; i < 5; ++i) {
        at_now = ui::focus_next(all, 1280, 720, at_now, 1);
        order += path(at_now) + " ";
    }
    EXPECT_EQ(
        order,
        "/UI/panel/on_line /UI/panel/near_off /UI/panel/below /UI/panel/a /UI/panel/on_line ");

    // A dialog on top keeps the focus to itself; a highlight on the panel goes to it.
    ui::Focus focus;
    focus.move(all, 1280, 720, 0, -1);  // the first move shows it where it starts
    EXPECT_EQ(path(focus.target()), "/UI/panel/a");
    // Its button gone, a move only shows where the focus went; the next one moves it.
    find("/UI/panel/a")->set_active(false);
    all = items();
    focus.move(all, 1280, 720, 0, -1);
    EXPECT_EQ(path(focus.target()), "/UI/panel/on_line");
    focus.move(all, 1280, 720, 0, -1);
    EXPECT_EQ(path(focus.target()), "/UI/panel/near_off");
    find("/UI/panel/a")->set_active(true);
    all = items();
    find("/UI/dialog")->set_active(true);
    all = items();
    focus.refresh(all, 1280, 720);
    EXPECT_EQ(path(focus.target()), "/UI/dialog/ok");
    focus.move(all, 1280, 720, 0, 1);
    EXPECT_EQ(path(focus.target()), "/UI/dialog/ok");
    // With no panel or dialog up (driving) there is nothing to highlight.
    find("/UI/dialog")->set_active(false);
    find("/UI/panel")->get_component<Image>()->set_enabled(false);
    focus.refresh(items(), 1280, 720);
    EXPECT_EQ(focus.target(), nullptr);
}
