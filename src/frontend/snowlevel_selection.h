#pragma once
// The snow level grid: levels up to the saved "snowunlock_level" are open.

#include <cstdint>

#include "LevelGrid.h"

class snowlevel_selection : public LevelGrid {
  public:
    static engine::CompRef<snowlevel_selection> instance;
    static std::int32_t totel_level;

    void on_activate() override;

    static void reflect(engine::ClassBuilder<snowlevel_selection>& c);

  protected:
    int mode() const override { return modes::kSnow; }
    std::int32_t level_count() const override { return totel_level; }
};
