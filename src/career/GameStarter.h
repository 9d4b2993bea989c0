#pragma once
// The start-up of a career, snow or parking scene: builds the chosen level from its template,
// places the chosen bus at the level's start, fills the start panel, sets the countdown and
// starts play from the start panel's button. It also owns the fade screen, the call panel, the
// countdown display and the level banner that the stop cycle switches during play.

#include <cstdint>
#include <vector>

#include "garage/CarsModel.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Ui.h"

class GameStarter : public engine::Component {
  public:
    static engine::CompRef<GameStarter> instance;
    engine::ObjRef traffic;
    engine::ObjRef showLevelno;
    engine::CompRef<engine::Image> fadeScreen;  // its object carries the fade's Animator
    engine::ObjRef start_panel;
    engine::CompRef<engine::Text> No_of_Passenger_in_Level;
    engine::CompRef<engine::Text> No_of_Bags_in_Level;
    engine::CompRef<engine::Text> GivenTime;
    engine::ObjRef callPanel;
    engine::ObjRef GameTime;
    engine::ObjRef ingame_panel;
    std::vector<engine::TemplateRef> Players;
    std::vector<engine::Shared<CarsModel>> PlayersCars;
    std::vector<engine::ObjRef> PlayerBGMusic;
    std::vector<engine::TemplateRef> Levels;
    engine::ObjRef temp_level;
    engine::ObjRef ControlsCanvas;
    std::int32_t level_no = 0;
    std::int32_t player_no = 0;
    std::vector<std::int32_t> LevelTime;

    void on_create() override;
    void on_activate() override;
    void on_start() override;

    void initial_level();
    void fade();
    void completefade();
    void callPanelShow();
    void start_game();

    // The countdown length of the level in play; 0 (with a log line) when the list has no entry.
    float level_time() const;

    static void reflect(engine::ClassBuilder<GameStarter>& c);

  private:
    void enable_fade(bool on);
    bool in_parking_scene() const;
    // The highest level number the mode has; a higher one goes back to the menu.
    std::int32_t last_level() const;
    int mode_ = 0;
};
