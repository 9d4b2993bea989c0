#pragma once
// One passenger: walks towards up to three targets in real time (so it keeps walking while the
// game is paused) and carries at most one of its bags.

#include <vector>

#include "platform/engine/Engine.h"

class passangerMovement : public engine::Component {
  public:
    static engine::CompRef<passangerMovement> instance;
    std::vector<engine::ObjRef> bag;
    engine::ObjRef target;
    engine::ObjRef target1;
    engine::ObjRef target2;
    float movementSpeed = 2;

    static constexpr float kPace1 = 0.55f;
    static constexpr float kPace2 = 0.45f;
    // Within this many metres of a target on the bus, the passenger steps up into it.
    static constexpr float kBoardingReach = 1.8f;

    void on_activate() override;
    void on_frame() override;

    // Shows or hides bag `index`; an index outside the list is skipped.
    void show_bag(int index, bool on);
    void hide_bags();

    static void reflect(engine::ClassBuilder<passangerMovement>& c);

  private:
    void walk_to(const engine::ObjRef& goal, float pace, float dt);
};
