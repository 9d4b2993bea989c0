#pragma once
// The controls page of the settings: what each driving control is worked by on the keyboard, a
// gamepad and the screen. Its rows are made from the binding table (platform/input/Bindings.h),
// the same table the keys and the gamepad are read by. The on-screen column follows the chosen
// touch scheme; its tabs switch it, starting from the scheme in use (saved "controls").

#include <cstdint>
#include <vector>

#include "platform/engine/Engine.h"

class ControlsPage : public engine::Component {
  public:
    engine::ObjRef table;              // the rows are made under it, one per control
    std::vector<engine::ObjRef> tabs;  // one button per touch scheme, in the saved numbering
    engine::Color text_color{1, 1, 1, 1};
    engine::Color muted_color{0.72f, 0.78f, 0.87f, 1};
    engine::Color tab_color{0.075f, 0.153f, 0.267f, 1};
    engine::Color chosen_tab_color{0.961f, 0.651f, 0.137f, 1};
    float font_size = 24;
    std::int32_t scheme = 0;  // the touch scheme the on-screen column shows

    void on_activate() override;
    void show_scheme(int which);  // 0 buttons, 1 wheel, 2 tilt; others are ignored

    static void reflect(engine::ClassBuilder<ControlsPage>& c);

  private:
    void build();
    void fill();
};
