#pragma once
// A point of view. The main camera is the first active object tagged "MainCamera"; other cameras
// draw only while their object is active (close-ups the game switches on), the latest-enabled one
// on top.

#include "Engine.h"

namespace engine {

class Camera : public Component {
  public:
    float field_of_view = 60;  // vertical, degrees
    float near_clip = 0.3f;
    float far_clip = 1000;
    Color background{0.55f, 0.75f, 0.95f, 1};
    int depth = 0;  // higher draws later, on top

    static void reflect(ClassBuilder<Camera>& c);
};

// Registers the engine's own components (Camera).
void register_engine_classes(Registry& registry);

}  // namespace engine
