#pragma once
// The race's interface (build index 3): control scheme, pause, the success and failure panels,
// the race's coins and the step to the next race. The finish volume decides the race and calls
// Win_game or fail_game; the race set-up hides the driving panel until the race starts.
//
// Every race pays the same R = LevelReward[RacingMode.instance.level_no]. The saved
// "race_level" is both the race to play and the progress; only next raises it.

#include <cstdint>
#include <vector>

#include "career/LevelInterface.h"
#include "core/Modes.h"
#include "frontend/interactiveSound.h"
#include "platform/audio/Audio.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Ui.h"

class RaceModeUI : public LevelInterface {
  public:
    static engine::CompRef<RaceModeUI> instance;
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
    // The nitro's sound and speed lines, driven by NitroEffect when a nitro button is pressed.
    engine::CompRef<engine::AudioSource> NOSAudio;
    engine::ObjRef speedParticle;

    void on_activate() override;
    void on_start() override;
    void on_frame() override;

    void control_btn_pressed(int no);
    void control_btn();
    void back_control_btn_pressed();
    void reset_cars();
    void paused_btn_pressed();
    void resume_btn_pressed();
    void home_btn_pressed();
    void off_all_panels();
    void resume_me();

    void Win_game() override;
    void fail_game() override;
    void Calculate_score();
    void ads_vatach_revive();
    void set_value();
    void reward2();
    void next_btn_pressed();
    void restart_btn_pressed();
    void LightOn();
    void LightOff();
    void onrewad_add_loaded() {}

    // R, the coins a race pays; 0 (with a log line) without an entry.
    std::int32_t race_reward() const;

    static void reflect(engine::ClassBuilder<RaceModeUI>& c);

  private:
    void click();
    void send_event(modes::Moment moment) const;
    void set_loader(int scene, bool at_once, float wait);
    void set_lights(bool on);
    mutable bool reward_missing_logged_ = false;
};
