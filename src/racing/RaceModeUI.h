#pragma once
// The race's interface (build index 3): control scheme, pause, the success and failure panels,
// the race's coins and the step to the next race. The finish volume decides the race and calls
// Win_game or fail_game; the race set-up hides the driving panel until the race starts.
//
// Every race pays the same R = LevelReward[RacingMode.instance.level_no]. The saved
// "race_level" is both the race to play and the progress; only next raises it.

#include <cstdint>
#include <vector>

#include "core/Modes.h"
#include "hud/DrivingInterface.h"
#include "platform/audio/Audio.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Ui.h"

class RaceModeUI : public LevelPanels {
  public:
    static engine::CompRef<RaceModeUI> instance;
    // The nitro's sound and speed lines, driven by NitroEffect when a nitro button is pressed.
    engine::CompRef<engine::AudioSource> NOSAudio;
    engine::ObjRef speedParticle;

    void on_activate() override;
    void on_start() override;

    void reset_cars();
    void paused_btn_pressed();
    void resume_btn_pressed();
    void home_btn_pressed();

    void Win_game() override;
    void fail_game() override;
    void set_value();
    void reward2();
    void next_btn_pressed();
    void restart_btn_pressed();
    void LightOn();
    void LightOff();

    static void reflect(engine::ClassBuilder<RaceModeUI>& c);

  protected:
    // Every race pays the entry of the race set-up's level.
    std::optional<std::int32_t> reward_level() const override;

  private:
    void send_event(modes::Moment moment) const;
    void set_lights(bool on);
};
