#pragma once
// A keyboard for runs without a window: keys held down by name (the binding table's names,
// "W", "Up", "Space", "C"), turned into the player's DriveInput at each frame's input step by the
// same binding table and reader the window's keyboard goes through. Scripts (`key down W`) and
// the keys driver (`autopilot keys`) press and release them. It exists from its first use and
// goes with the engine; while it exists it is the keyboard.

#include <set>
#include <string>

#include "Bindings.h"
#include "platform/engine/Engine.h"

namespace engine {

class HeldKeys : public System {
  public:
    static HeldKeys& of(Engine& engine);

    // False when no driving control is bound to the key.
    static bool known(const std::string& key);
    void press(const std::string& key) { held_.insert(key); }
    void release(const std::string& key) { held_.erase(key); }
    void release_all() { held_.clear(); }
    bool held(const std::string& key) const { return held_.count(key) > 0; }

    void input() override;

  private:
    explicit HeldKeys(Engine& engine) : engine_(engine) {}
    Engine& engine_;
    std::set<std::string> held_;
    DriveInputReader reader_;
};

}  // namespace engine
