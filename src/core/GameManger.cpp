/*
 * Holds the level result and reports a win to the interface. on_start finds the interface and
 * keeps a reference to it; win later uses that reference through poin_calculate, which invokes
 * Calculate_score by name.
 */
#include "GameManger.h"

#include "platform/log/Log.h"

bool GameManger::is_success = false;
bool GameManger::is_fail = false;
engine::CompRef<engine::Component> GameManger::gui_script;
std::int32_t GameManger::gun_no = 1;

void GameManger::on_start() {
    engine::Object* gui = engine::engine().find_with_tag("ingamegui");
    // When the object or its component is not found, gui_script keeps its earlier value;
    // poin_calculate tests it before use.
    if (!gui) return;
    if (engine::Component* c = gui->get_component("ingamegui")) gui_script = c;
}

void GameManger::win() {
    engine::engine().set_time_scale(0);
    // Set before poin_calculate, so the flag already holds when Calculate_score runs.
    is_success = true;
    poin_calculate();
}

void GameManger::poin_calculate() {
    engine::Component* gui = gui_script.get();
    if (!gui) {
        logging::warn("GameManger: no ingamegui interface to show the result");
        return;
    }
    if (!engine::invoke_op(*gui, "Calculate_score"))
        logging::warn("GameManger: the interface has no Calculate_score");
}

void GameManger::reflect(engine::ClassBuilder<GameManger>& c) {
    c.global("is_success", &GameManger::is_success)
        .global("is_fail", &GameManger::is_fail)
        .global("gui_script", &GameManger::gui_script)
        .global("gun_no", &GameManger::gun_no)
        .op("win", &GameManger::win)
        .global_op("poin_calculate", &GameManger::poin_calculate);
}
