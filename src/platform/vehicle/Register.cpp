#include "platform/engine/Reflection.h"

void register_vehicle_classes(engine::Registry& /*registry*/) {}
