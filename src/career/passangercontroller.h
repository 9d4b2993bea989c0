#pragma once
// A stop point of the route: when the bus enters it, runs the pick-up, drop-off or finish
// sequence of its kind (flags tested in the order pickup, dropup, finish).

#include "platform/engine/Engine.h"

class LevelHandle;

class passangercontroller : public engine::Component {
  public:
    static engine::CompRef<passangercontroller> instance;
    bool pickup = false;
    bool dropup = false;
    bool finish = false;
    engine::ObjRef dropposition;
    engine::ObjRef dropposition1;
    engine::ObjRef dropposition2;

    static constexpr float kAddedSeconds = 30;

    void on_activate() override;
    void on_trigger_enter(engine::Object& other) override;

    void pickupcontrols(engine::Object* bus);
    void dropcontrols(engine::Object* bus);
    void GameCompleted();
    void ShowCallPanel();

    static void reflect(engine::ClassBuilder<passangercontroller>& c);

  private:
    void finishcontrols(engine::Object* bus);
    engine::Routine drop_wait();
};

// Shared by the stop cycle's pieces.
namespace stop_cycle {
// Sets a boolean parameter on the passenger's animation controller, if it has one.
void set_anim(engine::Object* passenger, const char* param, bool value);
void add_time(float seconds);
void show_game_time(bool on);
}  // namespace stop_cycle
