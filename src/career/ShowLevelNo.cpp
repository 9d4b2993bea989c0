/*
 * Writes the label once, on start, from the starter's `level_no`: 7 gives "Level 7", and a later
 * change of the number does not reach the label.
 */
#include "ShowLevelNo.h"

#include <string>

#include "GameStarter.h"
#include "platform/log/Log.h"

void ShowLevelNo::on_start() {
    GameStarter* starter = GameStarter::instance.get();
    engine::Text* label = levelno.get();
    if (!starter || !label) {
        logging::warn("ShowLevelNo: no level start-up or no label");
        return;
    }
    label->text = "Level " + std::to_string(starter->level_no);
}

void ShowLevelNo::reflect(engine::ClassBuilder<ShowLevelNo>& c) {
    c.field("levelno", &ShowLevelNo::levelno);
}
