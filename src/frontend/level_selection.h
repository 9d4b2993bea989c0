#pragma once
// The career level grid: levels up to the saved "unlock_level" are open.

#include <cstdint>

#include "LevelGrid.h"

class level_selection : public LevelGrid {
  public:
    static engine::CompRef<level_selection> instance;
    static std::int32_t totel_level;

    void on_activate() override;

    static void reflect(engine::ClassBuilder<level_selection>& c);

  protected:
    int mode() const override { return modes::kCareer; }
    std::int32_t level_count() const override { return totel_level; }
};
