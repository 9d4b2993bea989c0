#pragma once
// The vehicle list: the scene holds one display vehicle, stats panel and list item per vehicle
// number (1 to N - 1; entry 0 is never shown). Browsing shows them one by one; continuing or
// buying saves the shown number as "gun_no" and copies it into `GameManger.gun_no`.

#include <cstdint>
#include <vector>

#include "platform/anim/Animator.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Ui.h"

class weaponSelection : public engine::Component {
  public:
    std::vector<engine::ObjRef> guns;
    std::int32_t current_gun = 0;
    std::int32_t temp = 0;
    engine::CompRef<engine::Text> coins_text;
    std::vector<engine::ObjRef> players;
    std::vector<engine::ObjRef> specsPanel;
    engine::ObjRef playerParent;
    engine::ObjRef envirnmentParent;
    // Effects are animation controllers; playing one replays its first state.
    engine::CompRef<engine::Animator> particle;
    engine::CompRef<engine::Animator> Spark;
    static engine::CompRef<weaponSelection> instance;

    void on_activate() override;

    void next_click();
    void pre_click();
    void Next_btn_pressed();
    void buy_gun(engine::Object* price);
    void setValues();
    void Particle_Play();
    void off_players();
    void active_gun();
    void off_playerEnvirnmentParent();
    void on_playerEnvirnmentParent();

    static void reflect(engine::ClassBuilder<weaponSelection>& c);

  private:
    void show_browsed();
};
