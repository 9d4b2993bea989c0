#pragma once
// How a vehicle's model moves with what the vehicle does, by posing the model's named nodes
// (docs/models.md): the wheels roll with the speed and the front ones steer, the body leans
// into turns and dips under braking, the doors swing open while `doors_open` is set, and the
// brake, reverse and indicator lamps light. A bus reads its VehicleController; anything else (a
// traffic car on its path) is read from how its object moves. Only the drawing changes: the
// physics never sees any of it.

#include "platform/engine/Engine.h"

namespace engine {

class Shape;
class VehicleController;

class VehicleLooks : public Component {
  public:
    CompRef<Shape> model;  // empty: the first model Shape on the object or its children
    // Another model Shape beside `model` on its object (the snow lying on a car), whose `body`
    // leans with the vehicle's; found at start when empty.
    CompRef<Shape> cover;
    float wheel_radius = 0.45f;  // metres, of the model's wheels
    float wheelbase = 7;        // metres between the axles, to steer a vehicle without a controller
    std::int32_t doors = 3;     // the model's doors: door_0 to door_(N-1)
    float door_angle = 80;      // degrees each leaf swings out
    float door_seconds = 0.6f;  // to open or close
    float max_roll = 3.5f;      // degrees the body leans at most
    float max_pitch = 2;        // degrees it dips at most
    float sway_seconds = 0.25f;  // how fast the body follows

    // What is asked of it: open doors (the stop's boarding sets it).
    bool doors_open = false;

    // What it shows (readable).
    float door_share = 0;   // 0 shut to 1 open
    float wheel_turn = 0;   // degrees the wheels have rolled, kept within a turn
    float steer_angle = 0;  // degrees, positive to the right
    float roll = 0;         // degrees, positive leaning to the left (out of a right turn)
    float pitch = 0;        // degrees, positive nose down
    bool braking = false;
    bool reversing = false;
    std::int32_t indicator = 0;  // -1 left, 1 right, 0 none
    bool indicator_lit = false;  // the blinking lamp is on

    void on_start() override;
    void on_frame() override;
    static void reflect(ClassBuilder<VehicleLooks>& c);

  private:
    Shape* find_model();
    // Only the poses, from what the looks show: it runs when someone reads them, so everything
    // readable is worked out in on_frame.
    void write_poses(Shape& shape) const;
    // Tells the model (and the snow cover) that their poses follow from what the looks show now.
    void owe_poses(Shape* shape);

    KeptComponent<VehicleController> controller_;
    Vec3 last_position_;
    Vec3 last_forward_;
    // The object's rotation when its flat forward way was last worked out.
    Quat rotation_seen_;
    Vec3 flat_forward_;
    bool have_rotation_ = false;
    float last_speed_ = 0;  // m/s along the vehicle
    bool have_last_ = false;
    float blink_ = 0;  // seconds into the indicator's cycle
};

}  // namespace engine
