/*
 * Keeps the touch and driving input of each engine and takes touches through their phases. Events
 * update a touch in place, and end_frame later drops the finished ones and settles the rest. Live
 * touches fill the first `count_` slots without gaps, which the lookup and the first touch depend
 * on.
 */
#include "Input.h"

#include "DriveInput.h"

namespace engine {

void Touch::reflect(RecordBuilder<Touch>& r) {
    r.field("id", &Touch::id)
        .field("phase", &Touch::phase)
        .field("position", &Touch::position)
        .field("delta", &Touch::delta);
}

Input& Input::of(Engine& engine) {
    if (auto* input = engine.find_system<Input>()) return *input;
    return engine.own_system(std::make_unique<Input>());
}

namespace {
// What the devices ask of the bus, kept by the engine.
struct DriveInputSystem : System {
    DriveInput input;
};
}  // namespace

DriveInput& DriveInput::of(Engine& engine) {
    if (auto* held = engine.find_system<DriveInputSystem>()) return held->input;
    return engine.own_system(std::make_unique<DriveInputSystem>()).input;
}

DriveInput& DriveInput::device() {
    return of(Engine::current());
}

Touch* Input::find(int id) {
    for (int i = 0; i < count_; ++i)
        if (touches_[i].id == id) return &touches_[i];
    return nullptr;
}

// An id that is already down starts again in its own slot. When all ten slots are taken a new
// touch is dropped, and its later moves and end find nothing and do nothing.
void Input::touch_begin(int id, const Vec3& position) {
    if (Touch* t = find(id)) {
        t->phase = TouchPhase::began;
        t->delta = {};
        t->position = position;
        return;
    }
    if (count_ == kMax) return;
    touches_[count_++] = Touch{id, TouchPhase::began, position, {}};
}

void Input::touch_move(int id, const Vec3& position) {
    Touch* t = find(id);
    if (!t) return;
    // Taken before the position is overwritten; a second move in the same frame would replace this
    // delta, not add to it.
    t->delta = position - t->position;
    t->position = position;
    t->phase = TouchPhase::moved;
}

void Input::touch_end(int id, const Vec3& position) {
    Touch* t = find(id);
    if (!t) return;
    t->delta = position - t->position;
    t->position = position;
    t->phase = TouchPhase::ended;
}

// Packs the survivors forward in order: if the first of three touches ended, the second becomes
// touch 0.
void Input::end_frame() {
    int w = 0;
    for (int i = 0; i < count_; ++i) {
        Touch t = touches_[i];
        if (t.phase == TouchPhase::ended || t.phase == TouchPhase::canceled) continue;
        t.phase = TouchPhase::stationary;
        t.delta = {};
        touches_[w++] = t;
    }
    count_ = w;
}

void Input::clear() {
    count_ = 0;
}

}  // namespace engine
