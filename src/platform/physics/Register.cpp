#include "platform/engine/Reflection.h"

void register_physics_classes(engine::Registry& /*registry*/) {}
