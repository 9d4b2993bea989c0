#pragma once
// A probe for level makers: logs every trigger entry and collision of its object, saying whether
// the other object carries `name_tag`.

#include <string>

#include "platform/engine/Engine.h"

class collisionDetector : public engine::Component {
  public:
    std::string name_tag;

    void on_trigger_enter(engine::Object& other) override { note(other); }
    void on_collision_enter(engine::Object& other) override { note(other); }

    static void reflect(engine::ClassBuilder<collisionDetector>& c);

  private:
    void note(engine::Object& other);
};
