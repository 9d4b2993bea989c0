#include "platform/engine/Reflection.h"

void register_frontend_classes(engine::Registry& /*registry*/) {}
