#include "platform/engine/Reflection.h"

void register_core_classes(engine::Registry& /*registry*/) {}
