#pragma once
// The cross-promotion strip: a row of buttons for other games that slides left from stop to stop,
// pausing 2 s at each, and slides back to the first stop at the end. The start delay counts game
// time; the motion and the pauses count real time, so a started strip keeps going while the game
// is paused. Its six link buttons (three in the menu, three on gameplay panels) open their links
// exactly as configured.
//
// `content` is the moving object; the stops are positions in its parent's space (for an interface
// strip, reference pixels). Only the horizontal coordinate moves; stops lie at falling x.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"

class Cross_Promotion : public engine::Component {
  public:
    std::string Cp_MM_Button_1_Link;
    std::string Cp_MM_Button_2_Link;
    std::string Cp_MM_Button_3_Link;
    std::string Cp_Gp_Button_1_Link;
    std::string Cp_Gp_Button_2_Link;
    std::string Cp_Gp_Button_3_Link;
    std::vector<engine::Vec3> Button_positions;  // entry 0 is the home stop
    engine::ObjRef content;
    bool IsMoving = true;
    bool once = false;           // a pause is to start in this frame
    bool repeat = false;         // on the way back to stop 0
    bool starting_wait = false;  // the start delay has passed
    std::int32_t counter = 0;    // the stop travelled to next
    float Increament_speed = 60;
    float Decreament_speed = 120;

    void on_activate() override;
    void on_frame() override;

    void ActivateBool();
    // Starts the pause at a stop: 2 s of real time, then the strip travels on.
    void Move_content();

    void Main_Menu_Game_1_Button_Pressed();
    void Main_Menu_Game_2_Button_Pressed();
    void Main_Menu_Game_3_Button_Pressed();
    void GamePlay_Game_1_Button_Pressed();
    void GamePlay_Game_2_Button_Pressed();
    void GamePlay_Game_3_Button_Pressed();

    static void reflect(engine::ClassBuilder<Cross_Promotion>& c);

  private:
    engine::Routine pause_at_stop();
    bool has_stops() const;
    void start_pause_if_due();
};
