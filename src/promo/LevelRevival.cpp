/*
 * Switches the bus back on by walking the object tree under each scene root, parents before
 * children, and activating the first match.
 */
#include "LevelRevival.h"

#include "platform/log/Log.h"

namespace {

engine::Object* tagged(engine::Object& o, const char* tag) {
    // The active state is not tested, so a switched-off bus matches. An object awaiting
    // destruction is passed over, though its children are still searched.
    if (o.tag() == tag && !o.destroy_pending()) return &o;
    for (auto& child : o.children())
        if (engine::Object* found = tagged(*child, tag)) return found;
    return nullptr;
}

}  // namespace

void LevelRevival::bring_back_bus() {
    for (auto& root : engine::engine().scene().roots()) {
        if (engine::Object* bus = tagged(*root, "Player")) {
            bus->set_active(true);
            return;
        }
    }
    logging::warn("LevelRevival: no bus tagged Player in the scene");
}

void LevelRevival::reflect(engine::ClassBuilder<LevelRevival>& c) {
    c.op("bring_back_bus", &LevelRevival::bring_back_bus);
}
