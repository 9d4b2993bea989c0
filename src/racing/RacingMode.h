#pragma once
// The race set-up, one per race scene: hides the race interface's driving panel, picks one of
// the two AI buses and starts the opponent search; when the search ends (`initial_level`) it
// places the race level of the saved "race_level", the player's bus, the AI bus and the
// cut-scene, and 3.8 s later removes the cut-scene and lets the AI bus drive.
//
// At a time scale of 1: 0 s search, 4.5 s opponent shown, 5.2 s versus, 7.2 s level, buses and
// cut-scene placed, 11.0 s the race starts. The search and the 3.8 s wait run on scaled time, so
// a pause delays them.

#include <cstdint>
#include <vector>

#include "garage/CarsModel.h"
#include "platform/engine/Engine.h"

class RacingLevelHandling;

class RacingMode : public engine::Component {
  public:
    static engine::CompRef<RacingMode> instance;
    engine::ObjRef OpponentPanel;
    engine::TemplateRef CutSence;
    engine::ObjRef callPanel;
    engine::ObjRef GameTime;
    engine::ObjRef ingame_panel;
    std::vector<engine::TemplateRef> AICars;
    std::vector<engine::TemplateRef> Players;
    std::vector<engine::Shared<CarsModel>> PlayersCars;
    std::vector<engine::ObjRef> PlayerBGMusic;
    std::vector<engine::TemplateRef> Levels;
    engine::ObjRef temp_level;
    std::int32_t level_no = 0;
    std::int32_t player_no = 0;
    engine::ObjRef clone;
    engine::ObjRef AIClone;
    std::int32_t BusAl = 0;

    void on_create() override;
    void on_activate() override;
    void on_start() override;

    void start_game();
    void initial_level();
    void DestroyGameObject();
    void Enable_AI_Controlls();

    // The entry of `Levels` that a saved race number plays: the race itself while the list has
    // it, and once the races are all won (16 or more) the series again from race 1.
    std::int32_t level_index(std::int32_t race) const;

    static void reflect(engine::ClassBuilder<RacingMode>& c);

  private:
    void place_player(RacingLevelHandling* points);
    void place_ai(RacingLevelHandling* points);
};
