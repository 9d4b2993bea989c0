#pragma once
// The driving interfaces. `LevelPanels` holds what every mode's interface shares, the race's
// (`RaceModeUI`) included: the panels, the control scheme marks, the level's reward and the label
// that shows it, the scheme page, the continue panel and the score step. `DrivingInterface`
// builds on it for the career, snow and parking levels, shared by the three classes
// `ingameguiPickUp`, `snowingamegui` and `ingamegui`: pause, home, and the end of a level
// (failure, success, paying, unlocking, next and restart). Each class supplies what differs for
// its mode.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "career/LevelInterface.h"
#include "core/Modes.h"
#include "frontend/interactiveSound.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Ui.h"

// A few mode numbers; 0 marks an unused place.
struct ModeSet {
    std::array<int, 4> numbers{};
    constexpr bool has(int number) const {
        for (int n : numbers)
            if (n != 0 && n == number) return true;
        return false;
    }
};

// What sets one class of the family apart.
struct InterfaceKind {
    int mode;                  // the mode whose levels it ends (its unlock key)
    ModeSet reports;           // saved modes whose level events it sends
    ModeSet next_loads;        // saved modes whose scene next loads; others keep the preset
    bool next_from_unlocked;   // next sets the level key from the unlocked level read
    bool banner_before_click;  // pause hides the level banner before the click
};

class LevelPanels : public LevelInterface {
  public:
    engine::ObjRef player;
    engine::ObjRef ingame_panel;
    engine::ObjRef pause_panel;
    engine::ObjRef fail_panel;
    engine::ObjRef level_success;
    engine::ObjRef loading_panel;
    std::vector<engine::ObjRef> control_active;
    std::vector<std::int32_t> LevelReward;
    engine::CompRef<engine::Text> coins_txt;
    engine::CompRef<interactiveSound> intrcsound;
    bool once = true;
    engine::ObjRef resume_panel;
    std::int32_t mode = 0;

    // The coin label shows the level's reward every frame, paused or not.
    void on_frame() override;

    // Shows the mark of scheme `no`, stores it in "controls" and sets it: 0 touch buttons,
    // 1 steering wheel, 2 tilt. Numbers other than 0, 1 and 2 change nothing.
    void control_btn_pressed(int no);
    // Sets the vehicle package's scheme from the interface's numbering: 0 touch buttons,
    // 1 steering wheel, 2 tilt; any other number does nothing.
    static void control_change(int temp);
    void control_btn();
    void back_control_btn_pressed();
    void off_all_panels();
    void resume_me();
    void Calculate_score();
    virtual void ads_vatach_revive();

    // Bound by the scene data; they change nothing in the game.
    void no_effect() {}

    // R: the coins the level in play pays; 0 (with a log line) without an entry.
    std::int32_t level_reward() const;

    template <typename T>
    static void reflect_shared(engine::ClassBuilder<T>& c);

  protected:
    // The level in play, which picks its entry of LevelReward; none while the mode's start-up is
    // missing.
    virtual std::optional<std::int32_t> reward_level() const = 0;
    // The first frame: publishes the control scheme saved in "controls".
    void start_scheme();
    void click();
    // The loader on the loading panel: which scene, whether it is a gameplay scene, its bar.
    void set_loader(int scene, bool gameplay, float wait);

  private:
    mutable bool reward_missing_logged_ = false;
};

template <typename T>
void LevelPanels::reflect_shared(engine::ClassBuilder<T>& c) {
    c.global("instance", &T::instance)
        .field("disable_obj", &T::disable_obj)
        .field("player", &T::player)
        .field("ingame_panel", &T::ingame_panel)
        .field("pause_panel", &T::pause_panel)
        .field("fail_panel", &T::fail_panel)
        .field("level_success", &T::level_success)
        .field("loading_panel", &T::loading_panel)
        .field("control_active", &T::control_active)
        .field("LevelReward", &T::LevelReward)
        .field("coins_txt", &T::coins_txt)
        .field("intrcsound", &T::intrcsound)
        .field("once", &T::once)
        .field("resume_panel", &T::resume_panel)
        .field("mode", &T::mode)
        .op("control_btn_pressed", &T::control_btn_pressed)
        .global_op("control_change", &T::control_change)
        .op("control_btn", &T::control_btn)
        .op("back_control_btn_pressed", &T::back_control_btn_pressed)
        .op("reset_cars", &T::reset_cars)
        .op("paused_btn_pressed", &T::paused_btn_pressed)
        .op("resume_btn_pressed", &T::resume_btn_pressed)
        .op("home_btn_pressed", &T::home_btn_pressed)
        .op("off_all_panels", &T::off_all_panels)
        .op("resume_me", &T::resume_me)
        .op("fail_game", &T::fail_game)
        .op("Win_game", &T::Win_game)
        .op("Calculate_score", &T::Calculate_score)
        .op("ads_vatach_revive", &T::ads_vatach_revive)
        .op("set_value", &T::set_value)
        .op("restart_btn_pressed", &T::restart_btn_pressed)
        .op("onrewad_add_loaded", &T::no_effect);
}

class DrivingInterface : public LevelPanels {
  public:
    engine::CompRef<engine::Image> petrol_bar;
    engine::CompRef<engine::Image> fill_bar;
    std::int32_t level_no = 0;
    std::int32_t sceneNo = 0;

    void on_activate() override;
    void on_start() override;

    void reset_cars();
    void paused_btn_pressed();
    void resume_btn_pressed();
    virtual void home_btn_pressed();
    void home1_btn_pressed();

    void fail_game() override;
    void Win_game() override;
    void ads_vatach_revive() override;
    void set_value();
    // The double-reward grant: the whole balance is doubled together with the reward.
    void double_reward();
    void next_level();
    void restart_btn_pressed();
    void Parkrestart_btn_pressed();
    template <typename T>
    static void reflect_driving(engine::ClassBuilder<T>& c);

  protected:
    // What each class of the family does its own way.
    virtual void publish() = 0;
    virtual const InterfaceKind& kind() const = 0;
    virtual std::int32_t level_count() const = 0;

    const char* unlock_key() const { return modes::row(kind().mode).unlock_key; }
    // The scene that next loads in a mode, or -1 to keep the one preset on the loader.
    int next_scene(int saved_mode) const;
    // The level event of the saved mode, when this class reports that mode.
    void send_mode_event(modes::Moment moment);
    static void send_event(const std::string& key, const char* saved_key);
    void music_off();
    void hide_call_panel();
    void load_menu_now();
    void show_bus_sounds(bool on);
    std::optional<std::int32_t> reward_level() const override;
};

template <typename T>
void DrivingInterface::reflect_driving(engine::ClassBuilder<T>& c) {
    LevelPanels::reflect_shared(c);
    c.field("petrol_bar", &T::petrol_bar)
        .field("fill_bar", &T::fill_bar)
        .field("level_no", &T::level_no)
        .field("sceneNo", &T::sceneNo)
        .op("reward_watach_btn_pressed", &T::no_effect);
}
