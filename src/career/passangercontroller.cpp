/*
 * Runs what happens when the bus enters a stop's trigger: a pick-up, a drop-off or the finish,
 * chosen by the stop's flags. A pick-up freezes the bus, sends the passengers to targets on it and
 * advances the route at once; PassengrPath then releases the bus when one arrives. A drop-off
 * sends them to the stop's positions and leaves the advance for later: the drop area makes it in
 * ordinary levels, drop_wait in package levels. The finish leaves the route alone and goes
 * straight to the win.
 */
#include "passangercontroller.h"

#include "GameStarter.h"
#include "LevelHandle.h"
#include "LevelInterface.h"
#include "Timer.h"
#include "core/GameManager1.h"
#include "core/Modes.h"
#include "passangerMovement.h"
#include "platform/anim/Animator.h"
#include "platform/log/Log.h"

engine::CompRef<passangercontroller> passangercontroller::instance;

namespace stop_cycle {

void set_anim(engine::Object* passenger, const char* param, bool value) {
    if (!passenger) return;
    if (auto* anim = passenger->get_component<engine::Animator>()) anim->set_bool(param, value);
}

void add_time(float seconds) {
    if (Timer* t = Timer::instance.get()) t->StartTime += seconds;
}

void show_game_time(bool on) {
    if (GameStarter* s = GameStarter::instance.get()) set_shown(s->GameTime, on);
}

}  // namespace stop_cycle

namespace {

void fade() {
    if (GameStarter* s = GameStarter::instance.get()) s->fade();
}

void completefade() {
    if (GameStarter* s = GameStarter::instance.get()) s->completefade();
}

void move_all(LevelHandle& route, const engine::Vec3& where) {
    for (auto& p : route.passangers)
        if (engine::Object* o = p.get()) o->set_position(where);
}

}  // namespace

void passangercontroller::on_activate() {
    instance = this;
    LevelHandle* route = LevelHandle::instance.get();
    // The number is a static drawn by the route, so it is checked against this route's list before
    // use.
    int n = GameManager1::passangerno;
    if (route && n >= 0 && static_cast<size_t>(n) < route->passangers.size())
        stop_cycle::set_anim(route->passangers[static_cast<size_t>(n)].get(), "idle", true);
}

void passangercontroller::on_trigger_enter(engine::Object& other) {
    if (other.tag() != "Player") return;
    stop_cycle::show_game_time(false);
    // The first flag set wins, in the order pick-up, drop-off, finish. Boarding in a package level
    // clears `pickup`, which changes the choice on a later visit.
    if (pickup)
        pickupcontrols(&other);
    else if (dropup)
        dropcontrols(&other);
    else if (finish)
        finishcontrols(&other);
}

void passangercontroller::pickupcontrols(engine::Object* bus) {
    LevelHandle* route = LevelHandle::instance.get();
    if (!bus || !route) {
        logging::warn("passangercontroller: pick-up without a bus or a route");
        return;
    }
    // Also covers a call through the published op, which does not pass through the trigger.
    stop_cycle::show_game_time(false);
    fade();
    freeze(bus, true);
    open_doors(bus, true);
    int mode = saved_mode();
    show_controls(mode, false);
    // Hidden first so that showing them below is a fresh activation, which clears their bags and
    // renews passangerMovement::instance.
    route->off_all_Passangers();
    // Later package stops do not get their passengers placed when they open, so the group is
    // brought here now.
    if (route->is_packages) {
        if (engine::Object* spot = dropposition.get()) move_all(*route, spot->position());
    }
    // These must match the names of the bus's child objects; entry i belongs to passenger i.
    static const char* kTargets[] = {"Target", "Target (1)", "Target (2)"};
    for (size_t i = 0; i < route->passangers.size(); ++i) {
        engine::Object* p = route->passangers[i].get();
        if (!p) continue;
        p->set_active(true);
        auto* walker = p->get_component<passangerMovement>();
        // Passengers after the third are shown and animated but get no target, as there are only
        // three.
        if (!walker || i > 2) continue;
        engine::Object* goal = bus->find_child(kTargets[i]);
        // A missing child leaves the target empty, so that passenger stays where it is.
        if (!goal) logging::warn("passangercontroller: the bus has no child \"", kTargets[i], "\"");
        (i == 0 ? walker->target : i == 1 ? walker->target1 : walker->target2) = goal;
    }
    // Has to follow the activation above, which hid every bag.
    if (route->is_packages) {
        if (passangerMovement* last = passangerMovement::instance.get())
            last->show_bag(route->temp, true);
    }
    for (auto& p : route->passangers) {
        stop_cycle::set_anim(p.get(), "idle", false);
        stop_cycle::set_anim(p.get(), "walking", true);
    }
    // Advancing now is what lets the boarding find this stop at `counter - 1`. It comes after the
    // targets are set; when the next stop is a drop-off, the passengers are not moved and walk on
    // from here.
    route->set_all_picksupPoints();
    object().set_active(false);
}

void passangercontroller::dropcontrols(engine::Object* bus) {
    LevelHandle* route = LevelHandle::instance.get();
    if (!bus || !route) {
        logging::warn("passangercontroller: drop-off without a bus or a route");
        return;
    }
    stop_cycle::show_game_time(false);
    freeze(bus, true);
    // Those set down leave from inside the bus the moment it halts: its doors are open by then.
    open_doors(bus, true, !route->is_packages);
    show_controls(saved_mode(), false);
    fade();
    engine::Object* spot = dropposition.get();
    // Package passengers appear at the stop's spot; the others start at the bus's position, so
    // they are seen leaving it.
    if (route->is_packages) {
        if (spot) move_all(*route, spot->position());
    } else {
        move_all(*route, bus->position());
    }
    // In the same order as the three walker targets; these replace the targets on the bus that the
    // pick-up had set.
    const engine::ObjRef* goals[] = {&dropposition, &dropposition1, &dropposition2};
    for (size_t i = 0; i < route->passangers.size(); ++i) {
        engine::Object* p = route->passangers[i].get();
        if (!p) continue;
        p->set_active(true);
        auto* walker = p->get_component<passangerMovement>();
        if (!walker || i > 2) continue;
        (i == 0 ? walker->target : i == 1 ? walker->target1 : walker->target2) = *goals[i];
    }
    for (auto& p : route->passangers) stop_cycle::set_anim(p.get(), "walking", true);
    // The route is not advanced yet: this stop stays open while the passengers walk.
    start_routine(drop_wait());
    stop_cycle::add_time(kAddedSeconds);
}

// Waits in real time, so a pause does not hold it up. Route pointers are fetched again after each
// wait instead of being kept across it.
engine::Routine passangercontroller::drop_wait() {
    co_await engine::wait_real_seconds(1.8);
    LevelHandle* route = LevelHandle::instance.get();
    if (route) {
        // The passenger who boarded lost its tag then. Giving it back only now keeps that
        // passenger from setting off the bus's trigger as it gets out, yet lets the drop area
        // notice it.
        for (auto& p : route->passangers)
            if (engine::Object* o = p.get()) o->set_tag("Passenger");
    }
    bool packages = route && route->is_packages;
    completefade();
    schedule("ShowCallPanel", 1.5f);
    // In ordinary levels the drop area ends the stop, so advancing here too would skip one.
    if (!packages) co_return;
    // The bag wait: the passenger has taken the bag back by now.
    co_await engine::wait_real_seconds(2);
    if (!dropup) co_return;
    if (LevelHandle* r = LevelHandle::instance.get()) r->set_all_picksupPoints();
}

// Does not change `counter`, so the route's own win is not started from here. An empty `bus` is
// harmless, as both helpers ignore it.
void passangercontroller::finishcontrols(engine::Object* bus) {
    stop_cycle::show_game_time(false);
    schedule("GameCompleted", 0.5f);
    freeze(bus, true);
    open_doors(bus, true);
}

// Goes by the row's `has_stops`, while the route's function of the same name goes by
// `built_by_starter`; a mode with no stops is left without a win here.
void passangercontroller::GameCompleted() {
    int mode = saved_mode();
    const modes::Mode* row = modes::find(mode);
    if (!row || !row->has_stops) return;
    if (LevelInterface* gui = stop_interface(mode))
        gui->Win_game();
    else
        logging::warn("passangercontroller: no interface of mode ", mode, " to win the level");
}

void passangercontroller::ShowCallPanel() {
    LevelHandle* route = LevelHandle::instance.get();
    GameStarter* starter = GameStarter::instance.get();
    if (!route || !starter) return;
    std::int32_t n = route->stop_count();
    // With four stops, `counter` 0 to 2 shows the panel, 3 leaves it as it is and 4 hides it.
    if (route->counter < n - 1)
        set_shown(starter->callPanel, true);
    else if (route->counter == n)
        set_shown(starter->callPanel, false);
}

void passangercontroller::reflect(engine::ClassBuilder<passangercontroller>& c) {
    c.global("instance", &passangercontroller::instance)
        .field("pickup", &passangercontroller::pickup)
        .field("dropup", &passangercontroller::dropup)
        .field("finish", &passangercontroller::finish)
        .field("dropposition", &passangercontroller::dropposition)
        .field("dropposition1", &passangercontroller::dropposition1)
        .field("dropposition2", &passangercontroller::dropposition2)
        .op("pickupcontrols", &passangercontroller::pickupcontrols)
        .op("dropcontrols", &passangercontroller::dropcontrols)
        .op("GameCompleted", &passangercontroller::GameCompleted)
        .op("ShowCallPanel", &passangercontroller::ShowCallPanel);
}
