/*
 * Maps a platform's device and finger pair to a small id: down adds an entry, up starts its
 * countdown and next_frame erases it at 0.
 */
#include "TouchIds.h"

#include <algorithm>

namespace engine {

int TouchIds::down(std::int64_t device, std::int64_t finger) {
    // A finger reported down twice keeps its id.
    if (int id = find(device, finger); id >= 0) return id;
    int id = first_;
    // With first_ at 0 and ids 0 and 2 held, this stops at 1.
    while (std::any_of(used_.begin(), used_.end(), [id](const Used& u) { return u.id == id; }))
        ++id;
    used_.push_back({device, finger, id, -1});
    return id;
}

int TouchIds::find(std::int64_t device, std::int64_t finger) const {
    for (const Used& u : used_)
        if (u.device == device && u.finger == finger && u.frames_left < 0) return u.id;
    return -1;
}

int TouchIds::up(std::int64_t device, std::int64_t finger, int frames) {
    for (Used& u : used_)
        if (u.device == device && u.finger == finger && u.frames_left < 0) {
            // At least 1: a negative count would read as still down.
            u.frames_left = std::max(1, frames);
            return u.id;
        }
    return -1;
}

void TouchIds::next_frame() {
    for (Used& u : used_)
        if (u.frames_left > 0) --u.frames_left;
    std::erase_if(used_, [](const Used& u) { return u.frames_left == 0; });
}

}  // namespace engine
