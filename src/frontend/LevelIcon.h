#pragma once
// Beside an audio level's bar: shows `on` (a speaker, a note) while the bar has any fill and `off`
// (the same, struck out) while it is empty, checked every frame so it follows every press.

#include "platform/engine/Engine.h"
#include "platform/ui/Ui.h"

class LevelIcon : public engine::Component {
  public:
    engine::CompRef<engine::Image> bar;
    engine::ObjRef on;
    engine::ObjRef off;

    void on_frame() override;

    static void reflect(engine::ClassBuilder<LevelIcon>& c);
};
