#include "platform/engine/Reflection.h"

void register_path_classes(engine::Registry& /*registry*/) {}
