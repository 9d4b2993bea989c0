#pragma once
// The marker on a reward button: pressing it records which reward the video is for.

#include <cstdint>

#include "platform/engine/Engine.h"

class IdSetter : public engine::Component {
  public:
    std::int32_t ID = 0;

    void GetId();

    static void reflect(engine::ClassBuilder<IdSetter>& c);
};
