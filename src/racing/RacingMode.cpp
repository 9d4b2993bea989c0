/*
 * Takes a race from the opponent search to the moment both buses may drive. on_activate shows the
 * opponent panel, and when its search ends it calls initial_level, which places the cut-scene, the
 * level and both buses and schedules DestroyGameObject. Until then the buses are held by disabling
 * their controllers; Enable_AI_Controlls releases them and shows the driving panel. The copies
 * that later steps need are kept in clone and AIClone.
 */
#include "RacingMode.h"

#include "RaceModeUI.h"
#include "RacingLevelHandling.h"
#include "career/LevelInterface.h"
#include "core/GameManager1.h"
#include "core/GameManger.h"
#include "core/Modes.h"
#include "core/SavedKeys.h"
#include "garage/CarSelection.h"
#include "platform/log/Log.h"
#include "platform/physics/Physics.h"
#include "platform/store/ProgressStore.h"
#include "platform/vehicle/Vehicle.h"

engine::CompRef<RacingMode> RacingMode::instance;

namespace {

constexpr float kCutSceneSeconds = 3.8f;

// Works on the AI controller only, so the rest of the AI bus stays active while it waits.
void set_ai_control(engine::Object* bus, bool on) {
    if (!bus) return;
    if (auto* ai = bus->get_component<engine::AiVehicleController>()) ai->set_enabled(on);
}

// The player's bus stands still while the cut-scene shows the course: both buses start together.
void hold_player(engine::Object* bus, bool held) {
    if (!bus) return;
    if (auto* vehicle = bus->get_component<engine::VehicleController>())
        vehicle->set_enabled(!held);
}

// Rejects negative numbers before the cast to size_t, which would turn them into huge positions.
// Indices that come from saved or shared values go through this check before a list is read.
template <typename T>
bool has_entry(const std::vector<T>& list, std::int32_t i) {
    return i >= 0 && static_cast<size_t>(i) < list.size();
}

}  // namespace

void RacingMode::on_create() {
    // Needs RaceModeUI to have published itself already; otherwise the driving panel is left as it
    // is.
    if (RaceModeUI* ui = RaceModeUI::instance.get()) set_shown(ui->ingame_panel, false);
    // The upper bound is left out of the draw, so BusAl is 0 or 1, an index into AICars.
    BusAl = engine::engine().random_range(0, 2);
    // The AI templates carry their AI control disabled; the copy placed later is kept so until
    // the start (Enable_AI_Controlls).
    player_no = GameManger::gun_no;
    set_shown(GameTime, false);
    set_shown(callPanel, false);
}

void RacingMode::on_activate() {
    // All the tracks are switched off here, so that initial_level can turn on just the one for the
    // player's bus.
    for (auto& music : PlayerBGMusic) set_shown(music, false);
    instance = this;
    set_shown(OpponentPanel, true);
}

void RacingMode::on_start() {
    start_game();
}

// Starts the clockwork of the scene, not the driving: the time scale and the shared game flags are
// set while the opponent search is still ahead. The buses are released only in
// Enable_AI_Controlls.
void RacingMode::start_game() {
    engine::engine().set_time_scale(1);
    set_shown(GameTime, true);
    set_shown(callPanel, false);
    set_shown(ingame_panel, true);
    GameManager1::is_sound_playing = true;
    GameManager1::is_start_game = true;
}

std::int32_t RacingMode::level_index(std::int32_t race) const {
    auto races = static_cast<std::int32_t>(Levels.size()) - 1;  // entry 0 is never a race number
    // Numbers below 1 play race 1. If the list holds no race at all, the number goes back
    // unchanged, which also avoids a remainder by zero, and the has_entry check in initial_level
    // turns it down.
    if (races < 1 || race < 1) return race < 1 ? 1 : race;
    if (race <= races) return race;
    // Counts from zero for the remainder and back to one after it. With 15 races, 16 gives 15 % 15
    // + 1 = 1, 17 gives 2, 30 gives 15 and 31 starts again at 1.
    return (race - 1) % races + 1;
}

void RacingMode::initial_level() {
    engine::Engine& eng = engine::engine();
    std::int32_t race = eng.store().get_int(modes::row(modes::kRace).level_key);
    std::int32_t index = level_index(race);
    logging::debug("RacingMode: race ", race, " plays level ", index);

    // The music is chosen by player_no, while place_player chooses the bus by
    // CarSelection::currentCar.
    if (has_entry(PlayerBGMusic, player_no))
        set_shown(PlayerBGMusic[static_cast<size_t>(player_no)], true);
    else
        logging::warn("RacingMode: no background music for bus ", player_no);

    // Returning here places no bus and schedules no start, so the race does not begin. The music
    // is already on by then.
    if (!has_entry(Levels, index) || Levels[static_cast<size_t>(index)].empty()) {
        logging::error("RacingMode: no race level for race ", race);
        return;
    }
    // The cut-scene comes first in the scene, then the level; it stands at the level's
    // CutsenePoint, which the level copy (placed at the template's own place) shows.
    engine::Object* cut = CutSence.empty() ? nullptr : eng.instantiate(CutSence);
    // Kept so that DestroyGameObject can remove the cut-scene later; it stays empty when no
    // template is set.
    clone = cut;
    engine::Object* level = eng.instantiate(Levels[static_cast<size_t>(index)]);
    temp_level = level;
    auto* points = level ? level->get_component_in_children<RacingLevelHandling>() : nullptr;
    if (!points) {
        logging::error("RacingMode: race level ", index, " has no RacingLevelHandling");
    } else if (cut && points->CutsenePoint.get()) {
        cut->set_position(points->CutsenePoint->position());
        cut->set_rotation(points->CutsenePoint->rotation());
    }

    // Both calls accept null points: they log the missing start place and return, and the timed
    // start below is still scheduled.
    place_player(points);
    place_ai(points);
    // The step is given by name, the same name that reflect registers, so the two must be renamed
    // together.
    schedule("DestroyGameObject", kCutSceneSeconds);
}

void RacingMode::place_player(RacingLevelHandling* points) {
    int car = CarSelection::currentCar;
    // PlayersCars and Players are parallel lists, one with the bus records and one with the
    // templates, so the index must be valid in both.
    if (!has_entry(PlayersCars, car) || !has_entry(Players, car)) {
        logging::error("RacingMode: no bus record for bus ", car);
        return;
    }
    if (!PlayersCars[static_cast<size_t>(car)]->Selected) {
        logging::info("RacingMode: bus ", car, " is not selected; no player's bus is placed");
        return;
    }
    engine::Object* at = points ? points->Player_Pos.get() : nullptr;
    if (!at) {
        logging::error("RacingMode: the race level has no Player_Pos");
        return;
    }
    // The bus is held as soon as it is placed, and Enable_AI_Controlls lets it go when the
    // cut-scene ends.
    hold_player(engine::engine().instantiate(Players[static_cast<size_t>(car)], at->position(),
                                             at->rotation()),
                true);
}

void RacingMode::place_ai(RacingLevelHandling* points) {
    if (!has_entry(AICars, BusAl) || AICars[static_cast<size_t>(BusAl)].empty()) {
        logging::error("RacingMode: no AI bus template ", BusAl);
        return;
    }
    engine::Object* at = points ? points->AI_Start_Pos.get() : nullptr;
    if (!at) {
        logging::error("RacingMode: the race level has no AI_Start_Pos");
        return;
    }
    engine::Object* ai = engine::engine().instantiate(AICars[static_cast<size_t>(BusAl)],
                                                      at->position(), at->rotation());
    AIClone = ai;
    // Switched off on the new copy whatever state the template carries, so the AI bus cannot leave
    // during the cut-scene.
    set_ai_control(ai, false);
    auto* control = ai ? ai->get_component<engine::AiVehicleController>() : nullptr;
    // The course comes from the start point unless the template already brought its own path.
    if (control && !control->path.get()) control->path = at->get_component<engine::WaypointPath>();
}

void RacingMode::DestroyGameObject() {
    // The cut-scene may be missing or already gone; the race starts either way.
    if (engine::Object* cut = clone.get()) engine::engine().destroy(cut);
    Enable_AI_Controlls();
}

void RacingMode::Enable_AI_Controlls() {
    // Showing the driving panel also lets RaceClock count, as it adds time only while that panel
    // is active and the player's controller is enabled.
    if (RaceModeUI* ui = RaceModeUI::instance.get()) set_shown(ui->ingame_panel, true);
    set_ai_control(AIClone.get(), true);
    // A bus that the finish has stopped already (its body kinematic) stays stopped.
    engine::Object* bus = engine::engine().find_with_tag("Player");
    auto* body = bus ? bus->get_component<engine::Rigidbody>() : nullptr;
    // A bus without a rigid body counts as not stopped and is released.
    if (!body || !body->is_kinematic) hold_player(bus, false);
}

void RacingMode::reflect(engine::ClassBuilder<RacingMode>& c) {
    c.global("instance", &RacingMode::instance)
        .field("OpponentPanel", &RacingMode::OpponentPanel)
        .field("CutSence", &RacingMode::CutSence)
        .field("callPanel", &RacingMode::callPanel)
        .field("GameTime", &RacingMode::GameTime)
        .field("ingame_panel", &RacingMode::ingame_panel)
        .field("AICars", &RacingMode::AICars)
        .field("Players", &RacingMode::Players)
        .field("PlayersCars", &RacingMode::PlayersCars)
        .field("PlayerBGMusic", &RacingMode::PlayerBGMusic)
        .field("Levels", &RacingMode::Levels)
        .field("temp_level", &RacingMode::temp_level)
        .field("level_no", &RacingMode::level_no)
        .field("player_no", &RacingMode::player_no)
        .field("clone", &RacingMode::clone)
        .field("AIClone", &RacingMode::AIClone)
        .field("BusAl", &RacingMode::BusAl)
        .op("start_game", &RacingMode::start_game)
        .op("initial_level", &RacingMode::initial_level)
        .op("DestroyGameObject", &RacingMode::DestroyGameObject)
        .op("Enable_AI_Controlls", &RacingMode::Enable_AI_Controlls);
}
