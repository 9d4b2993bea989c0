#pragma once
// What the route, the stops and the countdown need of a mode's level interface. The interfaces
// live in the hud library, which builds on this one, so they are reached here through the
// published slot of their class name.

#include <string_view>
#include <vector>

#include "platform/engine/Engine.h"

class LevelInterface : public engine::Component {
  public:
    // Activated on the first frame; entry 0 (the driving controls) is hidden while the bus is
    // frozen at a stop.
    std::vector<engine::ObjRef> disable_obj;

    virtual void fail_game() = 0;
    virtual void Win_game() = 0;
};

// The published interface of a class ("ingameguiPickUp", ...), or nullptr.
LevelInterface* level_interface(std::string_view class_name);
// The interface that the stop cycle serves in a mode with stops; nullptr in other modes.
LevelInterface* stop_interface(int mode);
// The interface that ends the levels of a mode built by the level start-up, or nullptr.
LevelInterface* mode_interface(int mode);
// Hides or shows the driving controls (disable_obj[0]) of the stop cycle's interface.
void show_controls(int mode, bool on);
// The saved "mode".
int saved_mode();
// Makes the body of an object kinematic (frozen) or not (released); no body, no change.
void freeze(engine::Object* object, bool frozen);
// Opens or shuts the bus's doors (its VehicleLooks), while it stands at a stop; `at_once` puts
// them wide open this frame instead of swinging them.
void open_doors(engine::Object* bus, bool open, bool at_once = false);
// Shows or hides an object that may be absent.
void set_shown(const engine::ObjRef& object, bool on);
