/*
 * Enters the front-end component classes in the engine's registry, each under a text name.
 */
#include "ApplicationManager.h"
#include "AudioPause.h"
#include "DepotBus.h"
#include "LevelIcon.h"
#include "LinkSettings.h"
#include "Loading.h"
#include "ModesSelection.h"
#include "ResultSound.h"
#include "ShowHide.h"
#include "interactiveSound.h"
#include "level_next_controller.h"
#include "level_selection.h"
#include "lvlnum.h"
#include "mainManu.h"
#include "parkinglevelselection.h"
#include "platform/engine/Reflection.h"
#include "playfx.h"
#include "preloading.h"
#include "snowlevel_selection.h"

void register_frontend_classes(engine::Registry& registry) {
    // Each string repeats its class name letter for letter, odd spelling and case included, so
    // renaming a class does not by itself change the name it is registered under.
    registry.add<preloading>("preloading");
    registry.add<Loading>("Loading");
    registry.add<mainManu>("mainManu");
    registry.add<AudioPause>("AudioPause");
    registry.add<DepotBus>("DepotBus");
    registry.add<LevelIcon>("LevelIcon");
    registry.add<playfx>("playfx");
    registry.add<interactiveSound>("interactiveSound");
    registry.add<ApplicationManager>("ApplicationManager");
    registry.add<ModesSelection>("ModesSelection");
    // The shared base LevelGrid is not registered: its pure virtual methods mean it cannot be
    // created. level_selection passes the base's fields and operations on through reflect_grid.
    registry.add<level_selection>("level_selection");
    registry.add<snowlevel_selection>("snowlevel_selection");
    registry.add<parkinglevelselection>("parkinglevelselection");
    registry.add<level_next_controller>("level_next_controller");
    registry.add<lvlnum>("lvlnum");
    registry.add<LinkSettings>("LinkSettings");
    registry.add<ShowHide>("ShowHide");
    registry.add<ResultSound>("ResultSound");
}
