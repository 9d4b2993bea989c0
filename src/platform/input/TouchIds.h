#pragma once
// Small touch ids for the fingers a platform reports with ids of its own (SDL's are 64-bit and
// may be anything). Each finger that goes down gets the lowest id not in use, from `first` on;
// an id that came up is free again only once the game has seen its touch end, so a new finger
// is never taken for the end of an old one.

#include <cstdint>
#include <vector>

namespace engine {

class TouchIds {
  public:
    explicit TouchIds(int first) : first_(first) {}
    // A finger went down: its new id.
    int down(std::int64_t device, std::int64_t finger);
    // The id of a finger that is down; -1 when it is not known (it went down before we heard).
    int find(std::int64_t device, std::int64_t finger) const;
    // A finger came up: its id (-1 when not known), which stays taken for `frames` more frames
    // (1 when the game hears of the end in this frame, 2 when in the next).
    int up(std::int64_t device, std::int64_t finger, int frames);
    // Once a frame, before its events.
    void next_frame();
    // Every finger forgotten (the device went away).
    void clear() { used_.clear(); }

  private:
    struct Used {
        std::int64_t device, finger;
        int id;
        int frames_left;  // after it came up; -1 while it is down
    };
    int first_;
    std::vector<Used> used_;
};

}  // namespace engine
