#pragma once
// A stop zone carried by a path-following vehicle: while the bus ("Player") stands in it, the
// vehicle's follower (on the zone's object or above it) waits; when the bus leaves, it drives on
// and the vehicle's body falls under gravity again.

#include "platform/engine/Engine.h"

class stop_me : public engine::Component {
  public:
    void on_trigger_enter(engine::Object& other) override;
    void on_trigger_exit(engine::Object& other) override;

    static void reflect(engine::ClassBuilder<stop_me>& c);
};
