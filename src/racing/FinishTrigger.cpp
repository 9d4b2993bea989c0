/*
 * Stops the buses at the finish and decides the race by the order of arrival. on_trigger_enter
 * records that order in isAI and isPlayer and schedules GameWin and GameLose, which read the flags
 * when they run, not when they are scheduled. A decision that goes through ends in race_over,
 * which switches off the music and hides the buses.
 */
#include "FinishTrigger.h"

#include "RaceModeUI.h"
#include "RacingMode.h"
#include "career/LevelInterface.h"
#include "core/GameManger.h"
#include "platform/log/Log.h"
#include "platform/physics/Physics.h"
#include "platform/vehicle/Vehicle.h"

namespace {

constexpr float kDecisionSeconds = 4;

void make_kinematic(engine::Object& bus) {
    if (auto* body = bus.get_component<engine::Rigidbody>()) body->set_kinematic(true);
}

void disable(engine::Component* c) {
    if (c) c->set_enabled(false);
}

engine::AiVehicleController* first_ai_control() {
    engine::AiVehicleController* found = nullptr;
    // Objects inactive in the hierarchy are not examined, so a switched-off AI bus is passed over.
    // The callback returns false once a controller is found.
    engine::engine().scene().visit([&](engine::Object& o) {
        if (o.active_in_hierarchy()) found = o.get_component<engine::AiVehicleController>();
        return !found;
    });
    return found;
}

}  // namespace

void FinishTrigger::on_activate() {
    set_shown(particles, false);
}

void FinishTrigger::on_trigger_enter(engine::Object& other) {
    logging::debug("FinishTrigger: entered by a body tagged '", other.tag(), "'");
    if (other.tag() == "AI") {
        isAI = true;
        isPlayer = true;
        make_kinematic(other);
        disable(other.get_component<engine::AiVehicleController>());
        disable(other.get_component<engine::VehicleController>());
    }
    if (other.tag() == "Player") {
        // True when the player is first. After an AI arrival it turns the flag from true to false,
        // which blocks the win and lets GameLose through.
        isPlayer = !isAI;
        // Also stops an AI bus that is still out on the course.
        if (engine::AiVehicleController* ai = first_ai_control()) {
            ai->set_enabled(false);
            make_kinematic(ai->object());
        }
        // The drag slows the bus during the half second before stop_after freezes it.
        if (auto* body = other.get_component<engine::Rigidbody>()) {
            body->mass = 5000;
            body->drag = 1.5f;
        }
        if (auto* v = other.get_component<engine::VehicleController>()) {
            v->max_volume = 0;
            v->min_volume = 0;
            v->max_pitch = 0;
            v->min_pitch = 0;
            v->idle_volume = 0;
        }
        if (engine::Camera* c = cam.get()) c->object().set_active(true);
        PlayerStop(&other);
        set_shown(particles, true);
        schedule("GameWin", kDecisionSeconds);
    }
    // Scheduled after a winning arrival too, where GameLose returns because isPlayer is true. With
    // the AI in at 0 s and the player at 6 s, the check at 4 s finds isPlayer true and returns,
    // and the one at 10 s finds it false and fails the game.
    schedule("GameLose", kDecisionSeconds);
}

void FinishTrigger::PlayerStop(engine::Object* other) {
    if (other) start_routine(stop_after(other));
}

// Holds a reference instead of a pointer, because the bus may be destroyed during the wait; it is
// looked up again afterwards. The wait is in real time, so a changed time scale does not stretch
// it.
engine::Routine FinishTrigger::stop_after(engine::ObjRef bus) {
    co_await engine::wait_real_seconds(0.5);
    engine::Object* b = bus.get();
    if (!b) co_return;
    disable(b->get_component<engine::VehicleController>());
    make_kinematic(*b);
}

void FinishTrigger::race_over() {
    RacingMode* race = RacingMode::instance.get();
    int bus = GameManger::gun_no;
    // The bus number picks the music object to switch off. With no race, a negative number or one
    // past the end of the list, the music is left alone.
    if (race && bus >= 0 && static_cast<size_t>(bus) < race->PlayerBGMusic.size())
        set_shown(race->PlayerBGMusic[static_cast<size_t>(bus)], false);
    engine::Engine& eng = engine::engine();
    // When the other decision has hidden the buses already, this one ends here.
    engine::Object* player = eng.find_with_tag("Player");
    if (!player) return;
    player->set_active(false);
    if (engine::Object* ai = eng.find_with_tag("AI")) ai->set_active(false);
}

void FinishTrigger::GameWin() {
    // When the player came second no win is shown, but race_over still runs; the loss itself comes
    // from GameLose.
    if (isPlayer)
        if (RaceModeUI* ui = RaceModeUI::instance.get()) ui->Win_game();
    race_over();
}

void FinishTrigger::GameLose() {
    // Passes only when the AI came first and the player has crossed since.
    if (!isAI || isPlayer) return;
    set_shown(particles, true);
    if (RaceModeUI* ui = RaceModeUI::instance.get()) ui->fail_game();
    race_over();
}

// GameWin and GameLose are scheduled by name in on_trigger_enter, so the names there and here must
// stay the same.
void FinishTrigger::reflect(engine::ClassBuilder<FinishTrigger>& c) {
    c.field("particles", &FinishTrigger::particles)
        .field("cam", &FinishTrigger::cam)
        .field("isAI", &FinishTrigger::isAI)
        .field("isPlayer", &FinishTrigger::isPlayer)
        .op("GameWin", &FinishTrigger::GameWin)
        .op("GameLose", &FinishTrigger::GameLose)
        .op("PlayerStop", &FinishTrigger::PlayerStop);
}
