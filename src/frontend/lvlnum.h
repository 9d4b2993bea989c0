#pragma once
// Tells the reward manager which level a locked level button's rewarded video should open.

#include "platform/engine/Engine.h"

class lvlnum : public engine::Component {
  public:
    void setindex(int lvlindex);

    static void reflect(engine::ClassBuilder<lvlnum>& c);
};
