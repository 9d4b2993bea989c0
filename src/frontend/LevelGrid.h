#pragma once
// What the career, snow and parking level grids share: open and locked buttons up to the mode's
// highest unlocked level, the frontier animation and the two pages. Each grid class adds its own
// saved key, its class-wide slot and its level count.

#include <cstdint>
#include <string>
#include <vector>

#include "core/Modes.h"
#include "platform/engine/Engine.h"

class LevelGrid : public engine::Component {
  public:
    std::vector<engine::ObjRef> glowImage;
    std::vector<engine::ObjRef> unlocked_level;
    std::vector<engine::ObjRef> locked_level;
    std::vector<engine::ObjRef> levelsPanel;
    std::int32_t temp = 0;

    void Active_level();
    void right_btn_Pressed();
    void left_btn_Pressed();

  protected:
    // The grid's mode (its row gives the unlocked-level key) and the mode's level count.
    virtual int mode() const = 0;
    virtual std::int32_t level_count() const = 0;
    const char* unlock_key() const { return modes::row(mode()).unlock_key; }
    // Publishes the grid, then draws it from the saved key.
    void show_grid();

    template <typename T>
    static void reflect_grid(engine::ClassBuilder<T>& c) {
        c.field("glowImage", &T::glowImage)
            .field("unlocked_level", &T::unlocked_level)
            .field("locked_level", &T::locked_level)
            .field("levelsPanel", &T::levelsPanel)
            .field("temp", &T::temp)
            .op("Active_level", &T::Active_level)
            .op("right_btn_Pressed", &T::right_btn_Pressed)
            .op("left_btn_Pressed", &T::left_btn_Pressed);
    }
};
