/*
 * Turns a mode number into its live interface: the mode's row gives a class name, and the registry
 * gives that class's published instance. The remaining helpers act on objects or components that
 * may be absent, so the stop code can call them without checks of its own.
 */
#include "LevelInterface.h"

#include "core/Modes.h"
#include "core/SavedKeys.h"
#include "platform/log/Log.h"
#include "platform/physics/Physics.h"
#include "platform/vehicle/VehicleLooks.h"

LevelInterface* level_interface(std::string_view class_name) {
    const engine::ClassInfo* info = engine::Registry::global().find(class_name);
    if (!info) return nullptr;
    // The cast gives nullptr when the published instance is of some other type, so callers have
    // one failure case to test.
    return dynamic_cast<LevelInterface*>(info->published_instance());
}

LevelInterface* stop_interface(int mode) {
    const modes::Mode* m = modes::find(mode);
    return m && m->has_stops ? level_interface(m->interface_class) : nullptr;
}

LevelInterface* mode_interface(int mode) {
    const modes::Mode* m = modes::find(mode);
    return m && m->built_by_starter ? level_interface(m->interface_class) : nullptr;
}

void show_controls(int mode, bool on) {
    LevelInterface* gui = stop_interface(mode);
    if (!gui || gui->disable_obj.empty()) return;
    set_shown(gui->disable_obj[0], on);
}

int saved_mode() {
    return saved::get_int(key::mode);
}

void freeze(engine::Object* object, bool frozen) {
    if (!object) return;
    if (auto* body = object->get_component<engine::Rigidbody>())
        body->set_kinematic(frozen);
    else
        logging::debug("freeze: ", object->name(), " has no body");
}

void open_doors(engine::Object* bus, bool open, bool at_once) {
    if (!bus) return;
    auto* looks = bus->get_component<engine::VehicleLooks>();
    if (!looks) return;
    looks->doors_open = open;
    // `doors_open` is the wanted state and `door_share` the current opening; writing the share as
    // well, 1 for open and 0 for shut, skips the swing.
    if (at_once) looks->door_share = open ? 1.0f : 0.0f;
}

void set_shown(const engine::ObjRef& object, bool on) {
    if (engine::Object* o = object.get()) o->set_active(on);
}
