// The driving panels of the real level scenes, laid out on the screens players have: every box,
// button and label of the panel on the screen and clear of the others, with each control scheme.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/Game.h"
#include "app/Script.h"
#include "platform/ui/Ui.h"
#include "platform/ui/UiLayout.h"

namespace {

struct Screen {
    int width, height;
};
constexpr Screen kScreens[] = {{1280, 720}, {1920, 1080}, {1280, 576}, {1024, 768}};

struct LevelHud {
    const char* name;
    std::vector<std::string> start;  // script lines that bring the level into play
    std::vector<std::string> boxes;  // what must stay apart; absent or hidden ones are skipped
    std::string pause;               // the driving panel's pause button
};

const std::vector<std::string> kControls(const std::string& root) {
    return {root + "/Accelerate", root + "/Brake",       root + "/HandBrake", root + "/Horn",
            root + "/Steer/Left", root + "/Steer/Right", root + "/Wheel",     root + "/Joystick"};
}

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<LevelHud> level_huds() {
    const std::string p = "/UI/ingame_panel/";
    const std::vector<std::string> panel = {p + "TimeBack", p + "coins",   p + "pause",
                                            p + "reset",    p + "view",    p + "Aboard",
                                            p + "Speed",    p + "Message", p + "hint"};
    auto level = [&](const char* mode, const char* key, const char* scene, int level_no) {
        std::vector<std::string> lines{
            std::string("pref set mode int ") + mode,
            std::string("pref set ") + key + " int " + std::to_string(level_no),
            std::string("scene ") + scene,
            "run 1",
            "press /Start/StartPanel/play",
            "run 1"};
        // The pick-up and drop-off line and the call for the next passengers, shown as after a
        // drop-off (parking levels have neither).
        if (std::string(scene) != "Parking") {
            lines.push_back("show /UI/ingame_panel/Message");
            lines.push_back("show /CallPanel");
        }
        return lines;
    };
    return {
        {"career", level("1", "level_no", "career", 1),
         joined(joined(panel, kControls("/Controls")), {"/Banner", "/CallPanel"}), p + "pause"},
        {"snow", level("3", "snow_level", "snow", 1),
         joined(joined(panel, kControls("/Controls")), {"/Banner", "/CallPanel"}), p + "pause"},
        {"parking", level("4", "parking_level", "Parking", 11),
         joined(joined(panel, kControls("/Controls")),
                {"/Banner/label", "/parking_level_11/BackInHint/hint"}),
         p + "pause"},
        {"race",
         {"pref set mode int 2", "pref set race_level int 15", "scene race", "run 11.5"},
         joined({"/UI/hud/TimeBack", "/UI/hud/PrizeBack", "/UI/hud/pause", "/UI/ingame_panel/nitro",
                 "/UI/ingame_panel/lights_on", "/UI/ingame_panel/lights_off",
                 "/UI/ingame_panel/view", "/race_level_15/Banner/title"},
                kControls("/UI/ingame_panel/Controls")),
         "/UI/hud/pause"},
    };
}

bool apart(const ui::Rect& a, const ui::Rect& b) {
    return a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y;
}

class LevelHudLayout : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { register_all_classes(); }
    void TearDown() override {
        runner_.reset();
        game_.reset();
        std::filesystem::remove_all(data_dir_);
    }
    // A fresh game on a fresh save with the given control scheme.
    void start(int scheme) {
        runner_.reset();
        game_.reset();
        GameOptions options;
        options.content_dir = ZORVANE_CONTENT_DIR;
        data_dir_ = ::testing::TempDir() + "zorvane-level-hud-" + std::to_string(::getpid());
        std::filesystem::remove_all(data_dir_);
        options.data_dir = data_dir_;
        game_ = std::make_unique<Game>(options);
        runner_ = std::make_unique<ScriptRunner>(*game_, out_, err_);
        run("pref set controls int " + std::to_string(scheme));
    }
    void run(const std::string& line) { ASSERT_EQ(runner_->execute(line), "") << line; }

    std::filesystem::path data_dir_;
    std::ostringstream out_, err_;
    std::unique_ptr<Game> game_;
    std::unique_ptr<ScriptRunner> runner_;
};

// Each of the shown items on the screen and no two of them overlapping; an element and what lies
// inside it count as one box.
void expect_apart(const std::vector<const ui::UiItem*>& shown, Screen s, const std::string& where) {
    for (const ui::UiItem* it : shown) {
        const ui::Rect& r = it->rect;
        const std::string what = it->object->path() + " in " + where;
        EXPECT_GE(r.x, -0.01f) << what;
        EXPECT_GE(r.y, -0.01f) << what;
        EXPECT_LE(r.x + r.w, s.width + 0.01f) << what;
        EXPECT_LE(r.y + r.h, s.height + 0.01f) << what;
    }
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j) {
            const std::string a = shown[i]->object->path();
            const std::string b = shown[j]->object->path();
            if (b.rfind(a + "/", 0) == 0 || a.rfind(b + "/", 0) == 0) continue;
            EXPECT_TRUE(apart(shown[i]->rect, shown[j]->rect))
                << a << " and " << b << " overlap in " << where;
        }
}

std::string where(const LevelHud& hud, int scheme, Screen s) {
    return std::string(hud.name) + " with scheme " + std::to_string(scheme) + " at " +
           std::to_string(s.width) + "x" + std::to_string(s.height);
}

TEST_F(LevelHudLayout, EveryBoxIsOnTheScreenAndClearOfTheOthers) {
    for (const LevelHud& hud : level_huds()) {
        for (int scheme : {0, 1, 2}) {
            start(scheme);
            for (const std::string& line : hud.start) run(line);
            for (Screen s : kScreens) {
                const auto items = ui::layout_ui(game_->engine().scene(), s.width, s.height);
                std::vector<const ui::UiItem*> shown;
                for (const std::string& path : hud.boxes)
                    for (const ui::UiItem& item : items)
                        if (item.object->path() == path && item.rect.w > 0 && item.rect.h > 0)
                            shown.push_back(&item);
                // The timer, pause, speed and the pedals are there whatever the mode.
                EXPECT_GE(shown.size(), 8u) << where(hud, scheme, s);
                expect_apart(shown, s, where(hud, scheme, s));
            }
        }
    }
}

// The guide's marker, kept clear of the panel's boxes while the bus drives, lands each frame
// where it would if the whole interface were laid out afresh that frame (within the pixel it may
// move before its shift off the boxes is worked out again), and clear of them. The reference run
// makes every frame count as a change of the scene's shape (a component added far from the
// interface), which has the guide lay everything out again. On the way the box it keeps off
// changes size: small from the start, it grows back to its size while the marker is beside it.
TEST_F(LevelHudLayout, TheMarkerLandsWhereAFreshLayoutPutsIt) {
    struct Frame {
        engine::Vec3 place;
        float overlap;  // px: how far the marker reaches into a box beside it, as laid out afresh
    };
    auto drive = [&](bool fresh_each_frame) {
        std::vector<Frame> frames;
        start(0);
        for (const char* line : {"pref set mode int 1", "pref set level_no int 1", "scene career"})
            run(line);
        const engine::Scene& scene = game_->engine().scene();
        engine::Object* aboard = scene.find("/UI/ingame_panel/Aboard");
        if (!aboard) return frames;
        aboard->set_local_scale({0.2f, 0.2f, 1});
        for (const char* line : {"run 1", "press /Start/StartPanel/play", "run 1",
                                 "autopilot to /career_level_1/Stop_0"})
            run(line);
        engine::Object* mark = scene.find("/UI/ingame_panel/Marker");
        engine::Object* far = scene.find("/career_level_1/Stop_0");
        if (!mark || !far || !mark->get_component<engine::UiRect>()) return frames;
        for (int frame = 0; frame < 900; ++frame) {
            if (frame == 720) aboard->set_local_scale({1, 1, 1});
            if (fresh_each_frame) far->add_component<engine::HideUnderDialogs>();
            run("frames 1");
            const auto items = ui::layout_ui(scene, ui::kScriptWidth, ui::kScriptHeight);
            const ui::UiItem* m = ui::item_of(items, mark);
            float overlap = 0;
            for (const ui::UiItem& it : items)
                if (m && it.object != mark && it.object->parent() == mark->parent()) {
                    const float w = std::min(m->rect.x + m->rect.w, it.rect.x + it.rect.w) -
                                    std::max(m->rect.x, it.rect.x);
                    const float h = std::min(m->rect.y + m->rect.h, it.rect.y + it.rect.h) -
                                    std::max(m->rect.y, it.rect.y);
                    if (w > 0 && h > 0) overlap = std::max(overlap, std::min(w, h));
                }
            frames.push_back({mark->get_component<engine::UiRect>()->anchor_min, overlap});
        }
        return frames;
    };
    const std::vector<Frame> kept = drive(false);
    const std::vector<Frame> fresh = drive(true);
    ASSERT_EQ(kept.size(), 900u);
    ASSERT_EQ(fresh.size(), kept.size());
    int moves = 0;
    for (size_t i = 0; i < kept.size(); ++i) {
        const engine::Vec3 a = kept[i].place, b = fresh[i].place;
        EXPECT_LE(std::fabs(a.x - b.x) * ui::kScriptWidth, 1.001f) << "frame " << i;
        EXPECT_LE(std::fabs(a.y - b.y) * ui::kScriptHeight, 1.001f) << "frame " << i;
        EXPECT_LE(kept[i].overlap, 1.001f) << "frame " << i;
        if (i > 0 && (a.x != kept[i - 1].place.x || a.y != kept[i - 1].place.y)) ++moves;
    }
    EXPECT_GT(moves, 300);  // the marker went along with the bus
}

TEST_F(LevelHudLayout, ThePausePanelsButtonsStandApart) {
    for (const LevelHud& hud : level_huds()) {
        start(0);
        for (const std::string& line : hud.start) run(line);
        run("press " + hud.pause);
        for (Screen s : kScreens) {
            const auto items = ui::layout_ui(game_->engine().scene(), s.width, s.height);
            std::vector<const ui::UiItem*> buttons;
            // Its own four (the promotion strip beside it scrolls inside a window of its own).
            for (const ui::UiItem& item : items) {
                const std::string& name = item.object->name();
                if (item.object->path().rfind("/UI/pause_panel/", 0) == 0 &&
                    item.object->get_component<engine::Button>() &&
                    (name == "resume" || name == "restart" || name == "controls" || name == "home"))
                    buttons.push_back(&item);
            }
            EXPECT_EQ(buttons.size(), 4u) << where(hud, 0, s);
            expect_apart(buttons, s, "the pause panel of " + where(hud, 0, s));
        }
    }
}

// The success and failure panels' buttons, with room between them: buttons that touch read as
// one bar, and a thumb meant for one lands on the other.
TEST_F(LevelHudLayout, TheResultPanelsButtonsHaveRoomBetweenThem) {
    constexpr float kGap = 8;  // screen pixels, at the least
    struct Panel {
        const char* path;
        std::vector<std::string> buttons;
    };
    const std::vector<Panel> panels = {{"/UI/level_success", {"next", "double", "home"}},
                                       {"/UI/fail_panel", {"restart", "home"}}};
    for (const LevelHud& hud : level_huds()) {
        if (std::string(hud.name) == "race") continue;  // its results are a panel of its own
        for (const Panel& panel : panels) {
            start(0);
            for (const std::string& line : hud.start) run(line);
            run(std::string("show ") + panel.path);
            for (Screen s : kScreens) {
                const auto items = ui::layout_ui(game_->engine().scene(), s.width, s.height);
                std::vector<const ui::UiItem*> buttons;
                for (const std::string& name : panel.buttons)
                    for (const ui::UiItem& item : items)
                        if (item.object->path() == std::string(panel.path) + "/" + name)
                            buttons.push_back(&item);
                const std::string at = std::string(panel.path) + " of " + where(hud, 0, s);
                ASSERT_EQ(buttons.size(), panel.buttons.size()) << at;
                for (size_t i = 0; i < buttons.size(); ++i)
                    for (size_t j = i + 1; j < buttons.size(); ++j) {
                        const ui::Rect& a = buttons[i]->rect;
                        const ui::Rect& b = buttons[j]->rect;
                        const float gap = std::max({b.x - (a.x + a.w), a.x - (b.x + b.w),
                                                    b.y - (a.y + a.h), a.y - (b.y + b.h)});
                        EXPECT_GE(gap, kGap) << buttons[i]->object->name() << " and "
                                             << buttons[j]->object->name() << " in " << at;
                    }
            }
        }
    }
}

// Each panel over the driving counts as a full panel on every screen shape, so the on-screen
// controls step back under it instead of showing (and taking taps) round its edges.
TEST_F(LevelHudLayout, TheControlsStepBackUnderEveryPanelOnEveryScreen) {
    const std::vector<std::string> panels = {"/UI/pause_panel", "/UI/fail_panel",
                                             "/UI/revive_panel", "/UI/level_success"};
    for (const LevelHud& hud : level_huds()) {
        if (std::string(hud.name) == "race") continue;  // its panels are cards on a backdrop
        for (const std::string& panel : panels) {
            start(0);
            for (const std::string& line : hud.start) run(line);
            run("show " + panel);
            for (Screen s : kScreens) {
                const auto items = ui::layout_ui(game_->engine().scene(), s.width, s.height);
                const std::string at = panel + " of " + where(hud, 0, s);
                bool counted = false;
                for (engine::Object* o : ui::shown_panels(items, s.width, s.height))
                    counted = counted || o->path() == panel;
                EXPECT_TRUE(counted) << at << " is no full panel";
                for (const ui::UiItem& item : items)
                    EXPECT_NE(item.object->path().rfind("/Controls/", 0), 0u)
                        << item.object->path() << " shows under " << at;
            }
        }
    }
}

}  // namespace
