/*
 * Completes a boarding that a pick-up stop began. The stop freezes the bus and sends the
 * passengers towards it; the trigger here releases the bus, restores the countdown and controls,
 * and either hides the group or passes the bag over. The fade started here is ended by
 * boarding_wait two real seconds later.
 */
#include "PassengrPath.h"

#include "GameStarter.h"
#include "LevelHandle.h"
#include "LevelInterface.h"
#include "Timer.h"
#include "passangerMovement.h"
#include "passangercontroller.h"
#include "platform/anim/Animator.h"

engine::CompRef<PassengrPath> PassengrPath::instance;

void PassengrPath::on_activate() {
    instance = this;
}

void PassengrPath::on_trigger_enter(engine::Object& other) {
    if (other.tag() != "Passenger") return;
    board(other);
}

void PassengrPath::show_bus_bag(int index, bool on) {
    if (index < 0 || static_cast<size_t>(index) >= bags.size()) return;
    set_shown(bags[static_cast<size_t>(index)], on);
}

void PassengrPath::board(engine::Object& passenger) {
    LevelHandle* route = LevelHandle::instance.get();
    if (!route) return;
    bool packages = route->is_packages;
    // With packages the bag moves between the previous stop and the open one; before the first
    // stop and after the last there is no such pair.
    if (packages && (route->counter <= 0 || route->counter >= route->stop_count())) return;

    // The passenger activated most recently; its bags are cleared first, and the package branch
    // below then sets the one in play.
    passangerMovement* last = passangerMovement::instance.get();
    if (last) last->hide_bags();
    // Without its tag this passenger cannot set off the trigger again. Package levels give the tag
    // back after the wait, other levels during the drop-off.
    passenger.set_tag("Untagged");
    freeze(&object(), false);
    open_doors(&object(), false);
    stop_cycle::show_game_time(true);
    GameStarter* starter = GameStarter::instance.get();
    if (starter) {
        if (engine::Image* image = starter->fadeScreen.get())
            if (auto* anim = image->object().get_component<engine::Animator>()) anim->reset();
        starter->fade();
    }
    if (packages) {
        // A pick-up at stop 0 has already moved `counter` to 1, so stop 0 is the previous stop.
        // Its `pickup` flag tells the direction: set, the bag goes onto the bus and the passenger
        // walks back to that stop; cleared, the bag goes to the passenger, who walks to the open
        // stop's spot.
        passangercontroller* previous = route->stop(route->counter - 1);
        if (previous && previous->pickup) {
            show_bus_bag(route->temp, true);
            if (last) {
                last->show_bag(route->temp, false);
                last->target = previous->dropposition;
            }
            // Makes the next boarding at the same `counter` take the other branch and unload the
            // bag.
            previous->pickup = false;
        } else {
            show_bus_bag(route->temp, false);
            if (last) {
                last->show_bag(route->temp, true);
                passangercontroller* open = route->stop(route->counter);
                last->target = open ? open->dropposition : engine::ObjRef{};
            }
        }
    } else {
        route->off_all_Passangers();
    }
    start_routine(boarding_wait(&passenger, packages));
    if (Timer* timer = Timer::instance.get()) {
        if (engine::Text* t = timer->timerText.get()) t->set_enabled(true);
    }
    show_controls(saved_mode(), true);
    stop_cycle::add_time(passangercontroller::kAddedSeconds);
}

// The passenger and the starter are both fetched again after the wait, since either may be gone by
// then.
engine::Routine PassengrPath::boarding_wait(engine::ObjRef passenger, bool packages) {
    co_await engine::wait_real_seconds(2);
    if (packages) {
        if (engine::Object* p = passenger.get()) p->set_tag("Passenger");
    }
    if (GameStarter* starter = GameStarter::instance.get()) starter->completefade();
}

void PassengrPath::reflect(engine::ClassBuilder<PassengrPath>& c) {
    c.field("bags", &PassengrPath::bags).global("instance", &PassengrPath::instance);
}
