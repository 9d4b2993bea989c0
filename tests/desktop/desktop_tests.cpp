// The window build's pieces that can be checked without a window: interface layout and hits,
// meshes, sounds, audio volumes, tweens, frame statistics and the headless screenshot command.
#include <gtest/gtest.h>
#include <unistd.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include <epoxy/gl.h>
#include "app/Game.h"
#include "app/Script.h"
#include "app/WindowSize.h"
#include "app/desktop/DesktopRun.h"
#include "platform/anim/Animator.h"
#include "platform/audio/Audio.h"
#include "platform/engine/Camera.h"

#include "platform/render/GlxContext.h"
#include "platform/render/LoadingFrame.h"
#include "platform/render/Meshes.h"
#include "platform/render/Mipmaps.h"
#include "platform/render/MixerAudio.h"
#include "platform/render/Renderer.h"
#include "platform/render/Synth.h"
#include "platform/store/ProgressStore.h"
#include "platform/ui/Ui.h"
#include "platform/ui/UiInput.h"
#include "platform/ui/UiLayout.h"
#include "platform/visual/Visual.h"

// Xlib last: its macros (None, Bool, ...) would clash with names in the headers above.
#include <SDL_syswm.h>
#include <X11/Xutil.h>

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

class DesktopTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { register_all_classes(); }

    // `audio` becomes the new engine's backend before the scene is built. With `game_files` the
    // scene sits among the game's content (its pictures, fonts and models can be read).
    Engine& make(json objects, AudioBackend* audio = nullptr, bool game_files = false) {
        Content content =
            game_files ? Content(std::filesystem::path(ZORVANE_CONTENT_DIR)) : Content();
        content.add_scene("test", {{"name", "test"}, {"objects", objects}}, true);
        eng_.reset();
        store_ = ProgressStore::in_memory();
        eng_ = std::make_unique<Engine>(std::move(content), *store_);
        if (audio) set_audio_backend(*eng_, audio);
        EXPECT_TRUE(eng_->load_scene_now("test"));
        return *eng_;
    }
    Object* find(const std::string& path) { return eng_->scene().find(path); }
    const ui::UiItem* item(const std::vector<ui::UiItem>& items, const std::string& path) {
        for (auto& i : items)
            if (i.object == find(path)) return &i;
        return nullptr;
    }

    std::unique_ptr<ProgressStore> store_;  // a fresh one for each engine

    std::unique_ptr<Engine> eng_;
};

TEST_F(DesktopTest, PanelSwitchShowsAndHidesFromBindings) {
    make(json::array(
        {{{"name", "UI"},
          {"components", json::array({{{"class", "PanelSwitch"}}})},
          {"children", json::array({{{"name", "a"}}, {{"name", "b"}, {"active", false}}})}},
         {{"name", "go"},
          {"components",
           json::array({{{"class", "Button"},
                         {"on_click", json::array({{{"target", "/UI"},
                                                    {"class", "PanelSwitch"},
                                                    {"op", "hide"},
                                                    {"arg", {{"object", "/UI/a"}}}},
                                                   {{"target", "/UI"},
                                                    {"class", "PanelSwitch"},
                                                    {"op", "show"},
                                                    {"arg", {{"object", "/UI/b"}}}}})}}})}}}));
    find("/go")->get_component<Button>()->click();
    EXPECT_FALSE(find("/UI/a")->active_in_hierarchy());
    EXPECT_TRUE(find("/UI/b")->active_in_hierarchy());
}

TEST_F(DesktopTest, StateTweenMovesToEachStatesPoseOverItsDuration) {
    make(json::array(
        {{{"name", "panel"},
          {"components",
           json::array(
               {{{"class", "Image"}, {"color", {1, 1, 1, 0.8}}},
                {{"class", "Animator"},
                 {"states", json::array({{{"name", "open"}, {"duration", 0.5}},
                                         {{"name", "closed"}, {"duration", 0.5}},
                                         {{"name", "fade"}, {"duration", 1}},
                                         {{"name", "dip"}, {"duration", 1}},
                                         {{"name", "pulse"}, {"duration", 1}, {"loop", true}}})}},
                {{"class", "StateTween"},
                 {"poses",
                  json::array(
                      {{{"state", "closed"},
                        {"scale", {0, 0, 1}},
                        {"move", {0, -100, 0}},
                        {"turn", {0, 90, 0}},
                        {"alpha", 0}},
                       {{"state", "fade"}, {"alpha", 1}, {"round_trip", true}},
                       {{"state", "dip"}, {"alpha", 1}, {"round_trip", true}, {"peak", 0.2}},
                       {{"state", "pulse"}, {"pulse", 0.2}}})}}})}}}));
    Object* panel = find("/panel");
    auto* anim = panel->get_component<Animator>();
    auto* img = panel->get_component<Image>();
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) eng_->frame(0.05);
    };
    frames(3);
    EXPECT_FLOAT_EQ(panel->local_scale().x, 1);  // "open" has no pose: nothing moves
    EXPECT_FLOAT_EQ(img->color.a, 0.8f);
    anim->play("closed");
    frames(5);  // half way (0.25 of 0.5 s): eased to a half
    EXPECT_NEAR(panel->local_scale().x, 0.5f, 0.05f);
    frames(10);
    EXPECT_NEAR(panel->local_scale().x, 0, 1e-4);
    EXPECT_NEAR(panel->local_position().y, -100, 1e-3);
    EXPECT_NEAR(panel->local_rotation().to_euler().y, 90, 1e-2);
    EXPECT_NEAR(img->color.a, 0, 1e-4);
    // There and back: opaque half way, clear again at the end; the pose's scale is 1.
    anim->play("fade");
    frames(10);
    EXPECT_NEAR(img->color.a, 1, 1e-3);
    EXPECT_NEAR(panel->local_scale().x, 1, 1e-3);
    frames(10);
    EXPECT_NEAR(img->color.a, 0, 1e-3);
    // A round trip with an early peak: out within a fifth of the time, back by the end.
    anim->play("dip");
    frames(2);
    EXPECT_NEAR(img->color.a, std::sin(1.57079633f * 0.5f), 1e-3);
    frames(2);
    EXPECT_NEAR(img->color.a, 1, 1e-3);
    frames(8);  // 0.6 s: half way back
    EXPECT_NEAR(img->color.a, std::cos(1.57079633f * 0.5f), 1e-3);
    frames(8);
    EXPECT_NEAR(img->color.a, 0, 1e-3);
    // A paused game holds the tween where it is.
    anim->play("pulse");
    eng_->set_time_scale(0);
    frames(10);
    EXPECT_NEAR(panel->local_scale().x, 1, 1e-4);
    eng_->set_time_scale(1);
    frames(10);  // half a breath: the largest
    EXPECT_NEAR(panel->local_scale().x, 1.2f, 0.01f);
    EXPECT_NEAR(img->color.a, 0, 1e-4);  // no alpha in the pose: left alone
}

TEST_F(DesktopTest, ParticlesBurstWhenShownStreamOnTheGameClockAndDieOfAge) {
    make(json::array({{{"name", "fx"},
                       {"active", false},
                       {"position", {0, 2, 0}},
                       {"components", json::array({{{"class", "ParticleSystem"},
                                                    {"burst", 30},
                                                    {"rate", 10},
                                                    {"lifetime", 1},
                                                    {"speed", 5},
                                                    {"spread", 20},
                                                    {"gravity", {0, 0, 0}},
                                                    {"max_particles", 50},
                                                    {"colors", {"#ff0000", "#00ff00"}}}})}}}));
    Object* fx = find("/fx");
    auto* ps = fx->get_component<ParticleSystem>();
    EXPECT_EQ(ps->alive, 0);  // nothing before it is shown
    fx->set_active(true);
    EXPECT_EQ(ps->alive, 30);
    eng_->frame(0.1);
    // One more for the stream's tenth of a second; every one rises within the cone round up.
    EXPECT_EQ(ps->alive, 31);
    for (const auto& p : ps->particles()) {
        EXPECT_GT(p.velocity.y, 2.5f);
        EXPECT_LE(std::hypot(p.velocity.x, p.velocity.z), p.velocity.y * std::tan(0.35f) + 1e-4f);
        EXPECT_TRUE(p.color.r == 1 || p.color.g == 1);
    }
    // Paused, nothing moves, ages or streams.
    eng_->set_time_scale(0);
    Vec3 held = ps->particles()[0].position;
    for (int i = 0; i < 10; ++i) eng_->frame(0.1);
    EXPECT_EQ(ps->alive, 31);
    EXPECT_FLOAT_EQ(ps->particles()[0].position.y, held.y);
    eng_->set_time_scale(1);
    // The stream stops at the cap; a second later the burst is gone and only the stream lives.
    for (int i = 0; i < 4; ++i) eng_->frame(0.1);
    EXPECT_LE(ps->alive, 50);
    for (int i = 0; i < 12; ++i) eng_->frame(0.1);
    EXPECT_GT(ps->alive, 0);
    EXPECT_LT(ps->alive, 30);
    ps->emitting = false;
    for (int i = 0; i < 12; ++i) eng_->frame(0.1);
    EXPECT_EQ(ps->alive, 0);
    // Shown again, it throws a fresh burst.
    fx->set_active(false);
    fx->set_active(true);
    EXPECT_EQ(ps->alive, 30);
}

TEST(DesktopMeshes, EveryShapeIsClosedOutwardAndFitsItsUnitSize) {
    using engine::ShapeKind;
    // `round`: how far x and z may reach (the coarse round meshes stand out a little to cover
    // their circle's area).
    auto check = [](const render::MeshData& m, ShapeKind kind, float round) {
        ASSERT_FALSE(m.indices.empty());
        ASSERT_EQ(m.indices.size() % 3, 0u);
        for (auto& v : m.vertices) {
            EXPECT_LE(std::fabs(v.position.x), round);
            EXPECT_LE(std::fabs(v.position.y), 0.5001f);
            EXPECT_LE(std::fabs(v.position.z), round);
        }
        for (size_t i = 0; i < m.indices.size(); i += 3) {
            ASSERT_LT(m.indices[i + 2], m.vertices.size());
            const auto& a = m.vertices[m.indices[i]];
            const auto& b = m.vertices[m.indices[i + 1]];
            const auto& c = m.vertices[m.indices[i + 2]];
            Vec3 n = cross(b.position - a.position, c.position - a.position);
            if (n.length() < 1e-6f) continue;  // the poles' slivers
            // Counter-clockwise from outside: the face normal agrees with the vertex normals.
            EXPECT_GT(dot(n, a.normal + b.normal + c.normal), 0)
                << "shape " << static_cast<int>(kind) << " triangle " << i / 3;
        }
    };
    for (auto kind : {ShapeKind::box, ShapeKind::cylinder, ShapeKind::sphere, ShapeKind::capsule,
                      ShapeKind::plane}) {
        SCOPED_TRACE(static_cast<int>(kind));
        render::MeshData fine = render::make_mesh(kind);
        check(fine, kind, 0.5001f);
        render::MeshData coarse = render::make_coarse_mesh(kind);
        const bool round =
            kind == ShapeKind::cylinder || kind == ShapeKind::sphere || kind == ShapeKind::capsule;
        EXPECT_EQ(coarse.indices.empty(), !round);
        if (!round) continue;
        check(coarse, kind, 0.53f);
        EXPECT_LE(coarse.indices.size() * 2, fine.indices.size());
        // Its widest ring reaches past the circle (no smaller than the fine mesh looks).
        float widest = 0;
        for (auto& v : coarse.vertices) widest = std::max(widest, std::fabs(v.position.x));
        EXPECT_GT(widest, 0.51f);
    }
}

TEST(DesktopSky, DrawsTheRowsAboveTheHorizonOrAllWhenTheSunsGlowReachesBelowIt) {
    const Vec3 high_sun = Vec3{0, 0.8f, 0.6f}, low_sun = Vec3{0, 0.3f, 0.95f}.normalized();
    const int half = render::kSkyRows / 2;
    struct Case {
        Vec3 turn;  // pitch (positive looks down), yaw, roll in degrees
        Vec3 sun;
        bool glow;
        int rows;  // -1: more than half, fewer than all
    } cases[] = {
        {{0, 0, 0}, high_sun, true, half},                // level: the upper half
        {{0, 70, 0}, high_sun, true, half},               // turning round keeps it
        {{-40, 0, 0}, high_sun, true, render::kSkyRows},  // looking up: all
        {{50, 0, 0}, high_sun, true, 0},                  // looking down: none
        {{0, 0, 10}, high_sun, true, -1},                 // a tilted horizon
        {{0, 0, 0}, low_sun, true, -1},                   // a low sun's glow reaches below
        {{-10, 0, 0}, low_sun, true, render::kSkyRows},   // down to the bottom
        {{0, 0, 0}, low_sun, false, half},                // unless it has none
    };
    for (const Case& c : cases) {
        int rows = render::sky_rows(Quat::euler(c.turn), 60, 16.0f / 9, c.sun, c.glow);
        if (c.rows >= 0) {
            EXPECT_EQ(rows, c.rows) << c.turn.x << " " << c.turn.y << " " << c.turn.z;
        } else {
            EXPECT_GT(rows, half);
            EXPECT_LT(rows, render::kSkyRows);
        }
    }
}

TEST(DesktopSynth, EveryNamedClipSoundsAndUnknownNamesAreEmpty) {
    for (const char* name :
         {"click",     "crash",   "cry_female",    "cry_male",  "horn",       "horn_3",
          "engine",    "siren",   "searching",     "found",     "music",      "music_2",
          "music_6",   "brake",   "brake_release", "door_open", "door_close", "board",
          "indicator", "chatter", "win",           "fail"}) {
        auto s = render::synthesize_clip(name);
        ASSERT_FALSE(s.empty()) << name;
        int peak = 0;
        size_t clipped = 0;
        for (auto v : s) {
            peak = std::max(peak, std::abs(static_cast<int>(v)));
            clipped += std::abs(static_cast<int>(v)) >= 32000;
        }
        EXPECT_GT(peak, 3000) << name << " is too quiet";
        EXPECT_LT(clipped, s.size() / 100) << name << " is clipped";
    }
    // Every vehicle number has its own tune.
    for (int a = 0; a <= 6; ++a)
        for (int b = a + 1; b <= 6; ++b)
            EXPECT_NE(render::synthesize_clip("music_" + std::to_string(a)),
                      render::synthesize_clip("music_" + std::to_string(b)));
    // The chatter loop fades in and out, so it joins without a click.
    auto talk = render::synthesize_clip("chatter");
    EXPECT_LT(std::abs(talk.front()) + std::abs(talk.back()), 200);
    EXPECT_TRUE(render::synthesize_clip("nope").empty());
    EXPECT_TRUE(render::synthesize_clip("horn_9").empty());
    // The engine loop joins without a click: the last sample leads back to the first.
    auto engine_loop = render::synthesize_clip("engine");
    EXPECT_LT(std::abs(engine_loop.front() - engine_loop.back()), 1500);
}

TEST_F(DesktopTest, PlayingChannelsFollowTheirSourcesVolumeEveryFrame) {
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
    {
        // The scene calls the song by its own name; the names file maps it to one of ours.
        std::string names = ::testing::TempDir() + "zorvane-sound-names.json";
        std::ofstream(names) << R"({"names": {"radio_song": "music_1"}})";
        render::MixerAudio audio(names);
        ASSERT_TRUE(audio.ok());
        make(json::array({{{"name", "radio"},
                           {"components", json::array({{{"class", "AudioSource"},
                                                        {"clip", "radio_song"},
                                                        {"loop", true},
                                                        {"volume", 0.5},
                                                        {"play_on_awake", true}}})}}}),
             &audio);
        auto* src = find("/radio")->get_component<AudioSource>();
        auto playing_channel = [] {
            int channel = -1;
            for (int c = 0; c < 32; ++c)
                if (Mix_Playing(c)) channel = c;
            return channel;
        };
        // The song is made on the side; it starts at the first frame after it is made. Stopped
        // before that, it never starts.
        EXPECT_EQ(playing_channel(), -1);
        src->stop();
        audio.finish_making();
        EXPECT_EQ(playing_channel(), -1);
        src->play();
        audio.finish_making();
        int channel = playing_channel();
        ASSERT_GE(channel, 0);
        EXPECT_EQ(Mix_Volume(channel, -1), MIX_MAX_VOLUME / 2);
        // A level follower writes the field directly; the next frame is heard at that level.
        src->volume = 0.25f;
        audio.follow_volumes();
        EXPECT_EQ(Mix_Volume(channel, -1), MIX_MAX_VOLUME / 4);
        src->volume = 1.2f;  // above 1 plays as full volume
        audio.follow_volumes();
        EXPECT_EQ(Mix_Volume(channel, -1), MIX_MAX_VOLUME);
        src->play_one_shot("click");
        src->stop();  // ends the loop, not the one-shot
        EXPECT_EQ(Mix_Playing(channel), 0);
        eng_.reset();
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

TEST(DesktopSynth, LoopsPlayAtAPitchAndWrapAround) {
    // Four samples: 0, 100, 200, 300.
    std::vector<std::int16_t> clip{0, 100, 200, 300};
    std::int16_t out[6];
    double pos = 0;
    render::render_loop(clip, pos, 1.5f, out, 6);
    // Frames 0, 1.5, 3, 0.5 (wrapped), 2, 3.5 (half way from the last frame back to the first).
    const std::int16_t want[6] = {0, 150, 300, 50, 200, 150};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], want[i]) << i;
    EXPECT_DOUBLE_EQ(pos, 1.0);
    render::render_loop({}, pos, 1, out, 6);  // nothing to play: silence
    EXPECT_EQ(out[0], 0);
}

TEST(DesktopStats, PercentilesOfFrameTimes) {
    std::vector<double> times;
    for (int i = 1; i <= 100; ++i) times.push_back(i / 1000.0);  // 1 ms .. 100 ms, shuffled below
    std::swap(times[0], times[99]);
    FrameStats s = frame_stats(times, 2.0);
    EXPECT_EQ(s.frames, 100u);
    EXPECT_DOUBLE_EQ(s.fps, 50);
    EXPECT_NEAR(s.p50_ms, 50, 1e-9);
    EXPECT_NEAR(s.p99_ms, 99, 1e-9);
    EXPECT_EQ(frame_stats({}, 1).frames, 0u);
}

TEST(DesktopLoadingFrame, PictureSitsCentredAtItsSizeIn720pScaledByHeightAndShrunkToFit) {
    struct Case {
        int window_w, window_h;
        render::PictureSpot want;
    } cases[] = {
        {1280, 720, {400, 240, 880, 480}},    // one picture pixel a window pixel
        {2560, 1440, {800, 480, 1760, 960}},  // twice as tall: twice as large
        {320, 180, {0, 10, 320, 170}},        // too narrow: as wide as the window
        {1280, 200, {440, 0, 840, 200}},      // too low: as tall as the window
    };
    for (const Case& c : cases) {
        render::PictureSpot at = render::loading_picture_spot(480, 240, c.window_w, c.window_h);
        EXPECT_EQ(std::vector<int>({at.x0, at.y0, at.x1, at.y1}),
                  std::vector<int>({c.want.x0, c.want.y0, c.want.x1, c.want.y1}))
            << c.window_w << "x" << c.window_h;
    }
}

TEST(DesktopMipmaps, EachLevelIsTheMeanOfTheBlocksItCoversDownToOnePixel) {
    // 3 x 2, one channel shown (all four alike): the odd last column folds into the pixel
    // beside it.
    auto grey = [](std::initializer_list<int> values) {
        std::vector<std::uint8_t> out;
        for (int v : values)
            for (int c = 0; c < 4; ++c) out.push_back(static_cast<std::uint8_t>(v));
        return out;
    };
    EXPECT_EQ(render::half_size(grey({0, 60, 90, 30, 90, 240}), 3, 2), grey({85}));
    // 4 x 2 to 2 x 1 to 1 x 1, rounded to the nearest.
    auto level = render::half_size(grey({10, 20, 100, 101, 30, 40, 102, 102}), 4, 2);
    EXPECT_EQ(level, grey({25, 101}));
    EXPECT_EQ(render::half_size(level, 2, 1), grey({63}));
    // A one-pixel-high strip halves only its width.
    EXPECT_EQ(render::half_size(grey({0, 100, 200, 50}), 4, 1), grey({50, 125}));
    // Channels stay apart.
    std::vector<std::uint8_t> red_blue{255, 0, 0, 255, 0, 0, 255, 0};
    EXPECT_EQ(render::half_size(red_blue, 2, 1), (std::vector<std::uint8_t>{128, 0, 128, 128}));
}

TEST(DesktopWindowSize, ReadsWidthByHeightAndRefusesAnythingElse) {
    struct Case {
        const char* text;
        int width, height;  // 0: refused
    };
    const Case cases[] = {
        {"1280x720", 1280, 720}, {"800X600", 800, 600}, {"320x240", 320, 240},
        {"1280", 0, 0},          {"x720", 0, 0},        {"1280x", 0, 0},
        {"-1280x720", 0, 0},     {"+1280x720", 0, 0},   {"1280x720x2", 0, 0},
        {"12.5x720", 0, 0},      {"1280 x 720", 0, 0},  {"", 0, 0},
        {"319x240", 0, 0},       {"320x239", 0, 0},     {"99999999999x720", 0, 0},
        {"16385x720", 0, 0},
    };
    for (const Case& c : cases) {
        WindowSize size{7, 7};
        std::string error;
        const bool ok = parse_window_size(c.text, size, error);
        EXPECT_EQ(ok, c.width != 0) << c.text;
        if (ok) {
            EXPECT_EQ(size.width, c.width) << c.text;
            EXPECT_EQ(size.height, c.height) << c.text;
        } else {
            EXPECT_EQ(size.width, 7) << c.text << ": a refused size leaves the old one";
            EXPECT_NE(error.find(c.text), std::string::npos) << error;
        }
    }
}

TEST(DesktopScreenshot, FailsClearlyWithoutAWindow) {
    GameOptions options;
    options.data_dir = ::testing::TempDir() + "zorvane-desktop-shot";
    Game game(options);
    std::ostringstream out, err;
    ScriptRunner runner(game, out, err);
    EXPECT_NE(runner.execute("screenshot shot.png").find("needs the window"), std::string::npos);
    EXPECT_EQ(runner.execute("screenshot"), "screenshot FILE");
}

// The real menu scene, fresh save, with one panel shown over the main panel at a time.
class DesktopMenu : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { register_all_classes(); }
    void SetUp() override {
        GameOptions options;
        options.content_dir = ZORVANE_CONTENT_DIR;
        // One directory per test process: CTest runs these tests side by side.
        data_dir_ = ::testing::TempDir() + "zorvane-desktop-menu-" + std::to_string(::getpid());
        std::filesystem::remove_all(data_dir_);
        options.data_dir = data_dir_;
        game_ = std::make_unique<Game>(options);
        runner_ = std::make_unique<ScriptRunner>(*game_, out_, err_);
        ASSERT_EQ(runner_->execute("scene menu"), "");
        ASSERT_EQ(runner_->execute("run 0.5"), "");
        ASSERT_EQ(runner_->execute("hide /Canvas/UserNamePanel"), "");
    }
    void show(const std::string& panel, bool shown) {
        ASSERT_EQ(runner_->execute((shown ? "show " : "hide ") + panel), "") << panel;
    }
    void TearDown() override {
        runner_.reset();
        game_.reset();
        std::filesystem::remove_all(data_dir_);
    }
    Scene& scene() { return game_->engine().scene(); }

    std::filesystem::path data_dir_;
    std::ostringstream out_, err_;
    std::unique_ptr<Game> game_;
    std::unique_ptr<ScriptRunner> runner_;
};

// The panels of the menu, each with the button Esc must press while it is shown ("" for none).
const std::pair<const char*, const char*> kMenuPanels[] = {
    {"/Canvas/main_panel", ""},
    {"/Canvas/UserNamePanel", "/Canvas/UserNamePanel/later"},
    {"/Canvas/garage_panel", "/Canvas/garage_panel/back"},
    {"/Canvas/weapon_panel", "/Canvas/weapon_panel/back"},
    {"/Canvas/mode_Panel", "/Canvas/mode_Panel/back"},
    {"/Canvas/level_panel", "/Canvas/level_panel/back"},
    {"/Canvas/snowlevel_panel", "/Canvas/snowlevel_panel/back"},
    {"/Canvas/ParkingLevels", "/Canvas/ParkingLevels/back"},
    {"/Canvas/setting_panel", "/Canvas/setting_panel/close"},
    {"/Canvas/control_panel", "/Canvas/control_panel/back"},
    {"/Canvas/StorePanel", "/Canvas/StorePanel/back"},
    {"/Canvas/inapp_panel", "/Canvas/inapp_panel/back"},
    {"/Canvas/exit_panel", "/Canvas/exit_panel/no"},
};

TEST_F(DesktopMenu, EscPressesTheShownPanelsBackButton) {
    for (auto [panel, back] : kMenuPanels) {
        show(panel, true);
        Object* pressed = ui::back_button(ui::layout_ui(scene(), 1280, 720));
        EXPECT_EQ(pressed ? pressed->path() : "", back) << "with " << panel << " shown";
        if (std::string(panel) != "/Canvas/main_panel") show(panel, false);
    }
}

// At each window size, no two shown buttons of a panel overlap, every button lies inside the
// window, and none of them nor the coin display sits under the top banner strip.
TEST_F(DesktopMenu, PanelsKeepTheirButtonsApartAndClearOfTheBanner) {
    // A desktop window, full HD, an old 4:3 screen and a 20:9 phone held sideways.
    const std::pair<int, int> sizes[] = {{1280, 720}, {1920, 1080}, {1024, 768}, {1280, 576}};
    for (auto [w, h] : sizes) {
        for (auto [panel, back] : kMenuPanels) {
            (void)back;
            show(panel, true);
            auto items = ui::layout_ui(scene(), w, h);
            float banner = 60 * std::min(w / 1280.0f, h / 720.0f);
            std::vector<const ui::UiItem*> buttons;
            std::vector<ui::UiItem> seen;
            for (auto& it : items) {
                // What shows of it: a strip's tiles slide behind their window.
                seen.push_back(it);
                seen.back().rect = it.shown();
            }
            for (auto& it : seen) {
                bool button = it.object->get_component<Button>() != nullptr;
                bool coins = it.object->path() == "/Canvas/top_bar/balance";
                if ((!button && !coins) || it.rect.w <= 0 || it.rect.h <= 0) continue;
                std::string where = it.object->path() + " at " + std::to_string(w) + "x" +
                                    std::to_string(h) + " with " + panel;
                // Layout rectangles count y from the bottom of the window.
                EXPECT_LE(it.rect.y + it.rect.h, h - banner + 0.01f) << where;
                EXPECT_GE(it.rect.y, -0.01f) << where;
                EXPECT_GE(it.rect.x, -0.01f) << where;
                EXPECT_LE(it.rect.x + it.rect.w, w + 0.01f) << where;
                if (button && it.object->path().rfind(panel, 0) == 0) buttons.push_back(&it);
            }
            for (size_t i = 0; i < buttons.size(); ++i)
                for (size_t j = i + 1; j < buttons.size(); ++j) {
                    const ui::Rect &a = buttons[i]->rect, &b = buttons[j]->rect;
                    // A lock laid exactly over its mode's button is one control, not two.
                    if (a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h) continue;
                    bool apart = a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y ||
                                 b.y + b.h <= a.y;
                    EXPECT_TRUE(apart)
                        << buttons[i]->object->path() << " and " << buttons[j]->object->path()
                        << " overlap at " << w << "x" << h;
                }
            if (std::string(panel) != "/Canvas/main_panel") show(panel, false);
        }
    }
}

// Mesa ignores precision, so the generated text is what shows a phone would get highp positions.
TEST(ShaderSource, ShadersComputeInHighpInBothDialects) {
    for (bool gles : {false, true}) {
        const std::string vertex = render::shader_source(true, "void main() {}\n", gles, "");
        const std::string fragment = render::shader_source(false, "void main() {}\n", gles, "");
        EXPECT_EQ(vertex.rfind(gles ? "#version 300 es\n" : "#version 330 core\n", 0), 0u);
        EXPECT_NE(vertex.find("precision highp float;"), std::string::npos) << gles;
        EXPECT_EQ(vertex.find("mediump"), std::string::npos) << gles;
        EXPECT_NE(fragment.find("precision highp float;"), std::string::npos) << gles;
    }
}

// Real drawing, in both shader dialects. Needs a display (the CTest runs it under Xvfb).
class DesktopDrawing : public DesktopTest, public ::testing::WithParamInterface<bool> {
  protected:
    // A hidden 320 x 180 window with a current GL context of the dialect under test, with depth
    // and stencil as the game asks for; closed again after the test.
    void open_gl_window() {
        const bool gles = GetParam();
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        video_ = true;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                            gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gles ? 0 : 3);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        window_ = SDL_CreateWindow("test", 0, 0, 320, 180, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        context_ = SDL_GL_CreateContext(window_);
        ASSERT_NE(context_, nullptr) << SDL_GetError();
    }
    void TearDown() override {
        if (context_) SDL_GL_DeleteContext(context_);
        if (window_) SDL_DestroyWindow(window_);
        if (video_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

  private:
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    bool video_ = false;
};

TEST_P(DesktopDrawing, DrawsTheWorldAndTheInterfaceOverIt) {
    bool gles = GetParam();
    if (!SDL_getenv("DISPLAY")) GTEST_SKIP() << "no display";
    ASSERT_NO_FATAL_FAILURE(open_gl_window());
    {
        // A green lamp straight ahead of the camera on a blue sky, a red button at the left.
        make(
            json::array(
                {{{"name", "cam"},
                  {"tag", "MainCamera"},
                  {"components", json::array({{{"class", "Camera"}, {"background", "#0000ff"}}})}},
                 {{"name", "lamp"},
                  {"position", {0, 0, 5}},
                  {"components", json::array({{{"class", "Shape"},
                                               {"size", {2, 2, 2}},
                                               {"color", "#00ff00"},
                                               {"material", "emissive"}}})}},
                 {{"name", "UI"},
                  {"components", json::array({{{"class", "Canvas"}}})},
                  {"children",
                   json::array(
                       {{{"name", "red"},
                         {"components",
                          json::array({rect({0, 0.5, 0}, {0, 0.5, 0}, {0, -100, 0}, {200, 100, 0}),
                                       {{"class", "Image"}, {"color", "#ff0000"}},
                                       {{"class", "Button"}}})}},
                        // A picture from the game's files, and one that is not there.
                        {{"name", "star"},
                         {"components",
                          json::array({rect({1, 0.5, 0}, {1, 0.5, 0}, {-320, -160, 0}, {0, 160, 0}),
                                       {{"class", "Image"},
                                        {"sprite", "ui/icon_star.png"},
                                        {"color", "#ffffff"}}})}},
                        {{"name", "gone"},
                         {"components",
                          json::array({rect({1, 0, 0}, {1, 0, 0}, {-160, 0, 0}, {0, 120, 0}),
                                       {{"class", "Image"},
                                        {"sprite", "ui/no_such.png"},
                                        {"color", "#ff00ff"}}})}}})}}}),
            nullptr, true);
        render::Renderer renderer(std::string(ZORVANE_CONTENT_DIR) + "/fonts", gles);
        renderer.draw(eng_->scene(), 320, 180, nullptr, nullptr);
        auto pixel = [](int x, int y) {
            unsigned char p[4];
            glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
            return std::vector<int>{p[0], p[1], p[2]};
        };
        // Within two steps: the sky's noise keeps its gradient from banding.
        auto near = [](const std::vector<int>& a, const std::vector<int>& b) {
            for (size_t i = 0; i < 3; ++i)
                if (std::abs(a[i] - b[i]) > 2) return false;
            return true;
        };
        EXPECT_EQ(pixel(160, 90), (std::vector<int>{0, 255, 0}));  // the lamp
        // The sky: nearly the background's blue high up, paler down to the horizon, level with
        // the camera.
        EXPECT_PRED2(near, pixel(160, 170), (std::vector<int>{10, 10, 255}));
        EXPECT_GT(pixel(100, 91)[0], pixel(160, 170)[0] + 50);
        EXPECT_EQ(pixel(100, 91)[2], 255);
        EXPECT_EQ(pixel(20, 90), (std::vector<int>{255, 0, 0}));  // the button
        // The star's gold in its middle, the sky through its see-through corner, and the missing
        // picture drawn as its colour.
        auto star = pixel(280, 88);
        EXPECT_GT(star[0], 200);
        EXPECT_GT(star[1], 140);
        EXPECT_LT(star[2], 90);
        EXPECT_PRED2(near, pixel(242, 128), pixel(236, 128));
        EXPECT_EQ(pixel(300, 10), (std::vector<int>{255, 0, 255}));
        // Held down, the button darkens.
        renderer.draw(eng_->scene(), 320, 180, find("/UI/red"), nullptr);
        EXPECT_LT(pixel(20, 90)[0], 220);
        // A close-up camera switched on covers the main view while it is active.
        Object* closeup = eng_->create_object("closeup");
        closeup->add_component<Camera>()->background = {1, 1, 0, 1};
        closeup->set_rotation(Quat::euler({0, 180, 0}));  // looking away from the lamp
        renderer.draw(eng_->scene(), 320, 180, nullptr, nullptr);
        EXPECT_PRED2(near, pixel(160, 90), (std::vector<int>{255, 255, 89}));  // its horizon
        closeup->set_active(false);
        renderer.draw(eng_->scene(), 320, 180, nullptr, nullptr);
        EXPECT_EQ(pixel(160, 90), (std::vector<int>{0, 255, 0}));
        // With every camera gone (the chase camera rides on a bus a result hides), the world is
        // still drawn from where it was last seen, not left as bare sky.
        find("/cam")->set_active(false);
        renderer.draw(eng_->scene(), 320, 180, nullptr, nullptr);
        EXPECT_EQ(pixel(160, 90), (std::vector<int>{0, 255, 0}));
        EXPECT_PRED2(near, pixel(160, 170), (std::vector<int>{10, 10, 255}));
    }
    {
        // Looking down at a grey floor: the sun, high in the south, throws a post's shadow to the
        // north of it; a lamp that is on lights the floor round it; a burst of particles shows.
        make(json::array(
            {{{"name", "cam"},
              {"position", {0, 20, 0}},
              {"rotation", {90, 0, 0}},
              {"components", json::array({{{"class", "Camera"}, {"background", "#000000"}}})}},
             {{"name", "sun"},
              {"rotation", {60, 0, 0}},
              {"components", json::array({{{"class", "Light"}, {"ambient", "#404040"}}})}},
             {{"name", "floor"},
              {"components", json::array({{{"class", "Shape"},
                                           {"kind", "plane"},
                                           {"size", {40, 1, 40}},
                                           {"color", "#808080"}}})}},
             {{"name", "post"},
              {"position", {0, 2, 0}},
              {"components",
               json::array({{{"class", "Shape"}, {"size", {2, 4, 2}}, {"color", "#808080"}}})}},
             {{"name", "lamp"},
              {"position", {-6, 1, 0}},
              {"components", json::array({{{"class", "Lamp"},
                                           {"color", "#ff0000"},
                                           {"intensity", 2},
                                           {"range", 3},
                                           {"on", false}}})}},
             {{"name", "fx"},
              {"position", {6, 5, 0}},
              {"components", json::array({{{"class", "ParticleSystem"},
                                           {"burst", 300},
                                           {"speed", 0},
                                           {"radius", 0.5},
                                           {"size", 1},
                                           {"end_size", 1},
                                           {"square", true},
                                           {"colors", {"#0000ff"}}}})}}}));
        render::Renderer renderer(std::string(ZORVANE_CONTENT_DIR) + "/fonts", gles);
        auto pixel = [](int x, int y) {
            unsigned char p[4];
            glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
            return std::vector<int>{p[0], p[1], p[2]};
        };
        renderer.draw(eng_->scene(), 320, 180, nullptr, nullptr);
        // Seen from above: +x to the right, +z up the screen; 7.8 px a metre on the floor, 10.4
        // at the particles' height.
        const auto south = pixel(160, 74), north = pixel(160, 106);
        const auto lamp_floor = pixel(160 - 47, 90), fx = pixel(160 + 62, 90);
        EXPECT_GT(south[0], 100);
        EXPECT_LT(north[0] + 30, south[0]);          // in the post's shadow
        EXPECT_EQ(lamp_floor, pixel(160 - 47, 60));  // the lamp is off: floor like any other
        EXPECT_GT(fx[2], fx[0] + 100);               // the blue burst
        find("/lamp")->get_component<Lamp>()->on = true;
        renderer.draw(eng_->scene(), 320, 180, nullptr, nullptr);
        EXPECT_GT(pixel(160 - 47, 90)[0], pixel(160 - 47, 60)[0] + 40);  // its red
    }
    {
        // Facing a building's wall from across the street: its texture shows windows on the
        // wall (dark glass, light render), where the bare model would be one white face.
        make(json::array(
                 {{{"name", "cam"},
                   {"position", {0, 6, 22}},
                   {"rotation", {0, 180, 0}},
                   {"components", json::array({{{"class", "Camera"}, {"background", "#000000"}}})}},
                  {{"name", "sun"},
                   {"rotation", {30, 180, 0}},
                   {"components", json::array({{{"class", "Light"}, {"ambient", "#606060"}}})}},
                  {{"name", "block"},
                   {"components", json::array({{{"class", "Shape"},
                                                {"kind", "model"},
                                                {"model", "models/building_0.gltf"}}})}}}),
             nullptr, true);
        render::Renderer renderer(std::string(ZORVANE_CONTENT_DIR) + "/fonts", gles);
        renderer.draw(eng_->scene(), 320, 180, nullptr, nullptr);
        // Above the shop front: the warm render and the bluish glass of its windows.
        std::vector<unsigned char> p(120 * 60 * 4);
        glReadPixels(100, 75, 120, 60, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
        int glass = 0, render = 0;
        for (size_t i = 0; i < p.size(); i += 4) {
            glass += p[i + 2] > p[i] + 15;
            render += p[i] > p[i + 2] + 15;
        }
        EXPECT_GT(glass, 300);
        EXPECT_GT(render, 1000);
    }
}

// A picture that stays the same is kept and shown again from the copy; any change to the world,
// the interface, the press or the window's size shows on the very next frame.
TEST_P(DesktopDrawing, StillFramesAreShownAgainAndChangesShowAtOnce) {
    bool gles = GetParam();
    if (!SDL_getenv("DISPLAY")) GTEST_SKIP() << "no display";
    ASSERT_NO_FATAL_FAILURE(open_gl_window());
    {
        // A lit box ahead of the camera with its shadow on a floor, a button at the left with its
        // label, and a see-through veil over the whole window.
        make(
            json::array(
                {{{"name", "cam"},
                  {"position", {0, 2, -6}},
                  {"components", json::array({{{"class", "Camera"}, {"background", "#3060c0"}}})}},
                 {{"name", "sun"},
                  {"rotation", {50, 30, 0}},
                  {"components", json::array({{{"class", "Light"}}})}},
                 {{"name", "floor"},
                  {"components", json::array({{{"class", "Shape"},
                                               {"kind", "plane"},
                                               {"size", {30, 1, 30}},
                                               {"color", "#808080"}}})}},
                 {{"name", "box"},
                  {"position", {0, 1, 0}},
                  {"components",
                   json::array({{{"class", "Shape"}, {"size", {2, 2, 2}}, {"color", "#c04040"}}})}},
                 {{"name", "UI"},
                  {"components", json::array({{{"class", "Canvas"}}})},
                  {"children",
                   json::array(
                       {{{"name", "veil"},
                         {"components",
                          json::array({rect({0, 0, 0}, {1, 1, 0}, {0, 0, 0}, {0, 0, 0}),
                                       {{"class", "Image"}, {"color", "#00000040"}}})}},
                        {{"name", "button"},
                         {"components",
                          json::array(
                              {rect({0, 0.5, 0}, {0, 0.5, 0}, {10, -30, 0}, {110, 30, 0}),
                               {{"class", "Image"}, {"color", "#20a020"}},
                               {{"class", "Button"}},
                               {{"class", "Text"}, {"text", "GO"}, {"font_size", 24}}})}}})}}}),
            nullptr, true);
        render::Renderer renderer(std::string(ZORVANE_CONTENT_DIR) + "/fonts", gles);
        auto frame = [&](const Object* pressed = nullptr, int w = 320, int h = 180) {
            renderer.draw(eng_->scene(), w, h, pressed, nullptr);
            std::vector<unsigned char> p(static_cast<size_t>(w) * h * 4);
            glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
            return p;
        };
        auto at = [](const std::vector<unsigned char>& p, int x, int y, int w = 320) {
            const size_t i = (static_cast<size_t>(y) * w + x) * 4;
            return std::vector<int>{p[i], p[i + 1], p[i + 2]};
        };
        // Drawn in full twice (the second is kept), then from the copy: the same pixels.
        const auto first = frame();
        EXPECT_EQ(frame(), first);
        EXPECT_EQ(frame(), first);
        EXPECT_EQ(frame(), first);
        const auto box = at(first, 160, 70);
        EXPECT_GT(box[0], box[2] + 40);  // the red box, under the veil

        // The world changes: the box turns blue.
        find("/box")->get_component<Shape>()->color = {0.2f, 0.3f, 0.9f, 1};
        auto blue = frame();
        EXPECT_GT(at(blue, 160, 70)[2], at(blue, 160, 70)[0] + 40);
        frame(), frame();
        // The camera moves: the box slides to the right of the window.
        find("/cam")->set_position({-3, 2, -6});
        auto moved = frame();
        EXPECT_NE(moved, blue);
        EXPECT_EQ(moved, frame());
        frame();
        // The interface changes: the veil goes, the button is held down, its label changes.
        find("/UI/veil")->set_active(false);
        auto clear = frame();
        EXPECT_GT(at(clear, 60, 60)[1], at(moved, 60, 60)[1]);
        frame(), frame();
        auto held = frame(find("/UI/button"));
        EXPECT_LT(at(held, 14, 90)[1], at(clear, 14, 90)[1]);
        frame(find("/UI/button")), frame(find("/UI/button"));
        auto released = frame();
        EXPECT_EQ(at(released, 14, 90), at(clear, 14, 90));
        find("/UI/button")->get_component<Text>()->text = "STOP";
        auto relabelled = frame();
        EXPECT_NE(relabelled, released);
        frame(), frame();
        // A new size: drawn at that size at once.
        auto wide = frame(nullptr, 400, 180);
        EXPECT_GT(at(wide, 200, 60, 400)[1], 0);
        EXPECT_EQ(frame(nullptr, 400, 180), wide);
        EXPECT_EQ(frame(nullptr, 400, 180), wide);
        auto back = frame();
        EXPECT_EQ(back, relabelled);
    }
}

// A label's texture given back after it went unseen for a while leaves its name free, and a
// driver may hand that name to the next label made. The frame kept before must not be taken for
// a frame that shows the new label.
TEST_P(DesktopDrawing, AKeptFrameIsNotShownForANewLabelOnAReusedTexture) {
    bool gles = GetParam();
    if (!SDL_getenv("DISPLAY")) GTEST_SKIP() << "no display";
    // Mesa hands out fresh names unless asked to reuse freed ones, as many phone drivers do.
    setenv("force_gl_names_reuse", "true", 1);
    ASSERT_NO_FATAL_FAILURE(open_gl_window());
    unsetenv("force_gl_names_reuse");
    {
        // "[1]" and "[7]" have the same ink box: only the texture tells them apart.
        make(json::array(
                 {{{"name", "cam"},
                   {"position", {0, 2, -6}},
                   {"components", json::array({{{"class", "Camera"}, {"background", "#3060c0"}}})}},
                  {{"name", "UI"},
                   {"components", json::array({{{"class", "Canvas"}}})},
                   {"children",
                    json::array(
                        {{{"name", "label"},
                          {"components",
                           json::array(
                               {rect({0, 0, 0}, {1, 1, 0}, {0, 0, 0}, {0, 0, 0}),
                                {{"class", "Text"}, {"text", "[1]"}, {"font_size", 64}}})}}})}}}),
             nullptr, true);
        render::Renderer renderer(std::string(ZORVANE_CONTENT_DIR) + "/fonts", gles);
        auto frame = [&] {
            renderer.draw(eng_->scene(), 320, 180, nullptr, nullptr);
            std::vector<unsigned char> p(320 * 180 * 4);
            glReadPixels(0, 0, 320, 180, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
            return p;
        };
        Object* cam = find("/cam");
        Text* label = find("/UI/label")->get_component<Text>();
        const auto one = frame();
        frame(), frame();  // still: kept
        // Another label while the camera sways, never still two frames running, until the
        // first label's texture is given back.
        label->text = "[5]";
        for (int i = 0; i < 90; ++i) {
            cam->set_position({i % 2 ? 0.5f : -0.5f, 2, -6});
            frame();
        }
        cam->set_position({0, 2, -6});
        label->text = "[7]";
        EXPECT_FALSE(frame() == one) << "the frame kept with [1] was shown for [7]";
        label->text = "[1]";
        frame();
        EXPECT_EQ(frame(), one);
    }
}

// A 40 x 20 picture, red but for its top-left pixel: the window around it takes that pixel's
// colour, its top row lands at the top.
picture::Picture loading_test_picture() {
    picture::Picture p;
    p.width = 40;
    p.height = 20;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            bool corner = x == 0 && y == 0, top = y < 10;
            p.rgba.insert(p.rgba.end(), {static_cast<std::uint8_t>(corner ? 10 : 200),
                                         static_cast<std::uint8_t>(corner ? 20
                                                                   : top  ? 50
                                                                          : 150),
                                         static_cast<std::uint8_t>(corner ? 30 : 50), 255});
        }
    return p;
}

TEST_P(DesktopDrawing, LoadingFrameIsThePictureOnItsCornerColour) {
    bool gles = GetParam();
    if (!SDL_getenv("DISPLAY")) GTEST_SKIP() << "no display";
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    const picture::Picture picture = loading_test_picture();
    // As pixels, before the GL driver is loaded (the window build under X11), then with a GL
    // context made on the same plain window.
    SDL_Window* plain = SDL_CreateWindow("test", 0, 0, 320, 180, 0);
    ASSERT_NE(plain, nullptr) << SDL_GetError();
    ASSERT_TRUE(render::show_loading_frame_as_pixels(plain, &picture));
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(plain, &info));
    XImage* shown =
        XGetImage(info.info.x11.display, info.info.x11.window, 0, 0, 320, 180, AllPlanes, ZPixmap);
    ASSERT_NE(shown, nullptr);
    auto window_pixel = [&](int x, int y) {  // from the top-left
        unsigned long v = XGetPixel(shown, x, y);
        return std::vector<int>{static_cast<int>((v >> 16) & 255), static_cast<int>((v >> 8) & 255),
                                static_cast<int>(v & 255)};
    };
    EXPECT_EQ(window_pixel(3, 3), std::vector<int>({10, 20, 30}));
    EXPECT_EQ(window_pixel(160, 85), std::vector<int>({200, 50, 50}));   // its top half
    EXPECT_EQ(window_pixel(160, 95), std::vector<int>({200, 150, 50}));  // its bottom half
    EXPECT_EQ(window_pixel(130, 90), std::vector<int>({10, 20, 30}));
    XDestroyImage(shown);
    {
        std::string why;
        auto glx = render::GlxContext::create(plain, why);
        ASSERT_NE(glx, nullptr) << why;
        EXPECT_TRUE(glx->set_swap_interval(0));
        glClearColor(0, 1, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        unsigned char p[4];
        glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        EXPECT_EQ(std::vector<int>({p[0], p[1], p[2]}), std::vector<int>({0, 255, 0}));
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        glx->swap();
    }
    SDL_DestroyWindow(plain);

    // With GL, in both dialects.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gles ? 0 : 3);
    SDL_Window* window =
        SDL_CreateWindow("test", 0, 0, 320, 180, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    SDL_GLContext context = SDL_GL_CreateContext(window);
    ASSERT_NE(context, nullptr) << SDL_GetError();
    auto pixel = [](int x, int y) {  // from the bottom-left
        unsigned char p[4];
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return std::vector<int>{p[0], p[1], p[2]};
    };
    render::draw_loading_frame(&picture, 320, 180);
    EXPECT_EQ(pixel(3, 3), std::vector<int>({10, 20, 30}));
    EXPECT_EQ(pixel(160, 95), std::vector<int>({200, 50, 50}));
    EXPECT_EQ(pixel(160, 85), std::vector<int>({200, 150, 50}));
    EXPECT_EQ(pixel(130, 90), std::vector<int>({10, 20, 30}));
    render::draw_loading_frame(nullptr, 320, 180);
    EXPECT_EQ(pixel(160, 90), std::vector<int>({0, 0, 0}));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

INSTANTIATE_TEST_SUITE_P(Dialects, DesktopDrawing, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Gles3" : "Core33"; });

}  // namespace
