#pragma once
// The scene loader on a loading panel: on its first frame it loads `scen_index`, at once or
// behind a bar that fills over `waitTime` seconds.

#include <cstdint>
#include <memory>

#include "platform/engine/Engine.h"
#include "platform/ui/Ui.h"

class Loading : public engine::Component {
  public:
    engine::CompRef<engine::Image> fill_bar;
    engine::CompRef<engine::Text> prctage_txt;
    std::int32_t scen_index = 0;
    std::shared_ptr<engine::SceneLoad> operation;
    float waitTime = 3;
    bool is_gamePlay = false;

    void on_start() override;

    void load_scens(int n);
    void load_scen(int n);

    static void reflect(engine::ClassBuilder<Loading>& c);

  private:
    engine::Routine fill_and_load();
};
