#pragma once
// Touch input as the game reads it: how many touches, and the first touch's phase, position and
// movement since the last frame; the screen size in pixels. The desktop build feeds it from the
// mouse (as the first touch) and SDL touch events; scripts feed it with `touch`. Each engine has
// its own, made on first use and gone with the engine.

#include "platform/engine/Engine.h"
#include "platform/engine/Math.h"

namespace engine {

enum class TouchPhase { began, moved, stationary, ended, canceled };

}  // namespace engine

template <>
struct engine::EnumNames<engine::TouchPhase> {
    static constexpr const char* type = "TouchPhase";
    static constexpr EnumName<engine::TouchPhase> names[] = {
        {engine::TouchPhase::began, "began"},
        {engine::TouchPhase::moved, "moved"},
        {engine::TouchPhase::stationary, "stationary"},
        {engine::TouchPhase::ended, "ended"},
        {engine::TouchPhase::canceled, "canceled"}};
    static constexpr bool any_number = false;
};

namespace engine {

struct Touch {
    static constexpr const char* record_name = "Touch";
    int id = 0;
    TouchPhase phase = TouchPhase::began;
    Vec3 position;  // pixels, x from the left, y from the bottom
    Vec3 delta;     // movement since the last frame
    static void reflect(RecordBuilder<Touch>& r);
};

class Input : public System {
  public:
    // The input of an engine.
    static Input& of(Engine& engine);
    // The input of the current engine.
    static Input& get() { return of(Engine::current()); }

    int touch_count() const { return count_; }
    // The first touch; only meaningful while touch_count() > 0.
    const Touch& touch(int index = 0) const {
        return touches_[index < 0 || index >= count_ ? 0 : index];
    }
    int screen_width() const { return width_; }
    int screen_height() const { return height_; }
    void set_screen_size(int w, int h) {
        width_ = w;
        height_ = h;
    }

    // Fed by the platform, at most one event per touch per frame.
    void touch_begin(int id, const Vec3& position);
    void touch_move(int id, const Vec3& position);
    void touch_end(int id, const Vec3& position);
    // Called once a frame after the game has read it: ended touches go, others turn stationary.
    // The engine runs it as the input system's late step.
    void end_frame();
    void late_frame() override { end_frame(); }
    void clear();

  private:
    static constexpr int kMax = 10;
    Touch* find(int id);
    Touch touches_[kMax];
    int count_ = 0;
    int width_ = 1280;
    int height_ = 720;
};

}  // namespace engine
