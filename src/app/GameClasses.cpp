// The game's own component classes, registered under their names.
#include "platform/engine/Reflection.h"

void register_game_classes(engine::Registry& /*registry*/) {}
