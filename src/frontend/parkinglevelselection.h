#pragma once
// The parking level grid: levels up to the saved "Parking_level" are open.

#include <cstdint>

#include "LevelGrid.h"

class parkinglevelselection : public LevelGrid {
  public:
    static engine::CompRef<parkinglevelselection> instance;
    static std::int32_t totel_level;

    void on_activate() override;

    static void reflect(engine::ClassBuilder<parkinglevelselection>& c);

  protected:
    int mode() const override { return modes::kParking; }
    std::int32_t level_count() const override { return totel_level; }
};
