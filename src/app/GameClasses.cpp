// Every component class of the platform packages and the game, registered under its name.
#include "platform/engine/Reflection.h"

void register_physics_classes(engine::Registry& registry);
void register_vehicle_classes(engine::Registry& registry);
void register_path_classes(engine::Registry& registry);
void register_core_classes(engine::Registry& registry);
void register_frontend_classes(engine::Registry& registry);
void register_garage_classes(engine::Registry& registry);
void register_promo_classes(engine::Registry& registry);
void register_camera_classes(engine::Registry& registry);
void register_career_classes(engine::Registry& registry);
void register_hud_classes(engine::Registry& registry);
void register_world_classes(engine::Registry& registry);
void register_racing_classes(engine::Registry& registry);
void register_parking_classes(engine::Registry& registry);
void register_settings_classes(engine::Registry& registry);

void register_game_classes(engine::Registry& registry) {
    // Platform packages first: game classes may build on them.
    register_physics_classes(registry);
    register_vehicle_classes(registry);
    register_path_classes(registry);
    register_core_classes(registry);
    register_frontend_classes(registry);
    register_garage_classes(registry);
    register_promo_classes(registry);
    register_camera_classes(registry);
    register_career_classes(registry);
    register_hud_classes(registry);
    register_world_classes(registry);
    register_racing_classes(registry);
    register_parking_classes(registry);
    register_settings_classes(registry);
}
