/*
 * Keeps a level's route as an index, `counter`, into the ordered list of stop objects. Activation
 * hides every stop and, outside the parking scene, shows stop 0; each advance then hides them
 * again, raises `counter` and shows the next one. When `counter` equals the number of stops, the
 * bus is frozen and the win goes through GameCompleted and Waitforsecond to the interface named in
 * the saved mode's row. A pick-up advances the route as soon as the bus halts, so while passengers
 * board, the stop being served is at `counter - 1`.
 */
#include "LevelHandle.h"

#include "GameStarter.h"
#include "LevelInterface.h"
#include "core/GameManager1.h"
#include "core/Modes.h"
#include "passangerMovement.h"
#include "passangercontroller.h"
#include "platform/log/Log.h"

engine::CompRef<LevelHandle> LevelHandle::instance;

namespace {

bool in_parking_scene() {
    return engine::engine().scene_name() == modes::row(modes::kParking).scene;
}

}  // namespace

void LevelHandle::on_activate() {
    instance = this;
    off_all_Passangers();
    show_stops(false);
    counter = 0;
    if (!in_parking_scene()) {
        if (!picksanddroppoints.empty()) set_shown(picksanddroppoints[0], true);
        // The scheduled name matches an op published in reflect; keep the two spellings in step.
        schedule("setpickupposition", 0.5f);
        draw_passenger();
        // Index of the bag in play. The passenger's and the bus's bag lists are both read with it,
        // so the bag hidden on one is the bag shown on the other.
        temp = engine::engine().random_range(0, 2);
    }
    if (is_packages) {
        if (passangerMovement* p = passangerMovement::instance.get()) p->show_bag(temp, true);
    }
}

// The number goes into a static that a stop reads when it is activated, to choose which passenger
// stands idle. The reader checks it against the list, so an empty list does no harm.
void LevelHandle::draw_passenger() {
    GameManager1::passangerno =
        engine::engine().random_range(0, static_cast<int>(passangers.size()));
}

passangercontroller* LevelHandle::stop(std::int32_t index) const {
    if (index < 0 || index >= stop_count()) return nullptr;
    engine::Object* o = picksanddroppoints[static_cast<size_t>(index)].get();
    return o ? o->get_component<passangercontroller>() : nullptr;
}

passangerMovement* LevelHandle::passenger(size_t index) const {
    if (index >= passangers.size()) return nullptr;
    engine::Object* o = passangers[index].get();
    return o ? o->get_component<passangerMovement>() : nullptr;
}

// Moves the whole group, hidden passengers included, to the open stop's spot. It does nothing when
// that stop is a drop-off or finish, or when `counter` is past the end and stop() returns nullptr.
void LevelHandle::setpickupposition() {
    passangercontroller* open = stop(counter);
    if (!open || !open->pickup) return;
    engine::Object* spot = open->dropposition.get();
    if (!spot) {
        logging::warn("LevelHandle: pick-up point ", counter, " has no dropposition");
        return;
    }
    for (auto& p : passangers) {
        if (engine::Object* o = p.get()) {
            o->set_position(spot->position());
            o->set_rotation(spot->rotation());
        }
    }
}

void LevelHandle::set_all_picksupPoints() {
    show_stops(false);
    // An advance after the finish opens nothing and does not finish twice.
    if (counter >= stop_count()) return;
    // With three stops the calls take `counter` from 0 to 1, 2 and 3; the value 3 ends the route.
    ++counter;
    if (counter == stop_count()) {
        // The drop area releases the bus and shows the controls just before it calls this, so at
        // the last stop both must be undone here.
        freeze(engine::engine().find_with_tag("Player"), true);
        show_controls(saved_mode(), false);
        if (GameStarter* starter = GameStarter::instance.get())
            set_shown(starter->callPanel, false);
        schedule("GameCompleted", 0.5f);
        return;
    }
    // Drawn before the stop is shown, because the stop reads the number on activation.
    if (is_packages) draw_passenger();
    set_shown(picksanddroppoints[static_cast<size_t>(counter)], true);
    if (!is_packages) setpickupposition();
}

void LevelHandle::off_all_Passangers() {
    for (auto& p : passangers) set_shown(p, false);
}

void LevelHandle::on_all_Passangers() {
    for (auto& p : passangers) set_shown(p, true);
}

void LevelHandle::GameCompleted() {
    const modes::Mode* mode = modes::saved();
    if (!mode || !mode->built_by_starter) {
        logging::info("LevelHandle: route finished in a mode without a win");
        return;
    }
    start_routine(Waitforsecond(*mode));
}

// The coroutine keeps a reference to the row, not a copy, so the row must outlive the delay. The
// interface is looked up only after the wait.
engine::Routine LevelHandle::Waitforsecond(const modes::Mode& mode) {
    co_await engine::wait_seconds(mode.route_win_delay);
    if (LevelInterface* i = level_interface(mode.interface_class))
        i->Win_game();
    else
        logging::warn("LevelHandle: no ", mode.interface_class, " to win the level");
}

void LevelHandle::show_stops(bool on) {
    for (auto& s : picksanddroppoints) set_shown(s, on);
}

void LevelHandle::reflect(engine::ClassBuilder<LevelHandle>& c) {
    c.global("instance", &LevelHandle::instance)
        .field("start_position", &LevelHandle::start_position)
        .field("counter", &LevelHandle::counter)
        .field("passangers", &LevelHandle::passangers)
        .field("no_of_passengers", &LevelHandle::no_of_passengers)
        .field("no_of_Bags", &LevelHandle::no_of_Bags)
        .field("picksanddroppoints", &LevelHandle::picksanddroppoints)
        .field("is_packages", &LevelHandle::is_packages)
        .field("temp", &LevelHandle::temp)
        .op("setpickupposition", &LevelHandle::setpickupposition)
        .op("set_all_picksupPoints", &LevelHandle::set_all_picksupPoints)
        .op("off_all_Passangers", &LevelHandle::off_all_Passangers)
        .op("on_all_Passangers", &LevelHandle::on_all_Passangers)
        .op("GameCompleted", &LevelHandle::GameCompleted);
}
