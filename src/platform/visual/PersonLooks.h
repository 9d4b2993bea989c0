#pragma once
// A person's model (docs/models.md) walking as its object moves: the legs and arms swing about
// their joints once per `stride` metres covered and the hips bob, and standing still the limbs
// settle. While `boarding` is set the figure steps up: one knee lifted, the arms reaching
// forward, the body leaning in. Only the drawing changes.

#include "platform/engine/Engine.h"

namespace engine {

class Shape;

class PersonLooks : public Component {
  public:
    CompRef<Shape> model;  // empty: the first model Shape on the object or its children
    float stride = 1.5f;   // metres a whole walk cycle (two steps) covers
    float leg_swing = 28;  // degrees each leg swings forward and back
    float arm_swing = 22;
    float board_seconds = 0.5f;  // to lift into the step and to come out of it

    // Things held in the right hand (a passenger's bags): while one of them is shown the arm
    // hangs still, holding it, instead of swinging.
    std::vector<ObjRef> carried;

    // What is asked of it: step up into a bus (the passenger reaching it sets this).
    bool boarding = false;

    // What it shows (readable).
    float phase = 0;  // 0 to 1 through the walk cycle
    bool walking = false;
    float board_share = 0;  // 0 standing to 1 in the step
    bool carrying = false;  // one of `carried` is shown

    void on_start() override;
    void on_frame() override;
    static void reflect(ClassBuilder<PersonLooks>& c);

  private:
    Shape* find_model();
    // Only the poses, from what the looks show: it runs when someone reads them, so everything
    // readable (`carrying` too) is worked out in on_frame.
    void write_poses(Shape& shape) const;
    static void poses_of(Component& looks, Shape& shape);

    Vec3 last_position_;
    bool have_last_ = false;
    float amplitude_ = 0;  // share of the full swing, eases in and out of walking
};

}  // namespace engine
