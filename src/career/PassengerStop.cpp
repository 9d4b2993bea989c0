#include "PassengerStop.h"

#include "LevelHandle.h"
#include "LevelInterface.h"
#include "passangerMovement.h"
#include "passangercontroller.h"

void PassengerStop::on_trigger_enter(engine::Object& other) {
    if (other.tag() != "Passenger") return;
    LevelHandle* route = LevelHandle::instance.get();
    // In package levels the bag wait closes the drop-off instead.
    if (!route || route->is_packages) return;
    for (size_t i = 0; i < route->passangers.size(); ++i) {
        engine::Object* p = route->passangers[i].get();
        stop_cycle::set_anim(p, "walking", false);
        stop_cycle::set_anim(p, "idle", true);
        if (passangerMovement* walker = route->passenger(i)) {
            walker->target = nullptr;
            walker->target1 = nullptr;
            if (i == 2) walker->target2 = nullptr;
        }
    }
    freeze(engine::engine().find_with_tag("Player"), false);
    open_doors(engine::engine().find_with_tag("Player"), false);
    // The bus drives on to the next stop: its on-screen controls come back with it (hidden since
    // the bus halted here, they would otherwise wait for the next boarding, and a phone player
    // could not drive there).
    show_controls(saved_mode(), true);
    route->set_all_picksupPoints();
}

void PassengerStop::reflect(engine::ClassBuilder<PassengerStop>&) {}
