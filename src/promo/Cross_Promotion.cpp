/*
 * Slides a strip of content left from stop to stop, resting at each, then back right to the first
 * in one go, and opens links for the buttons. on_activate places the strip and schedules
 * ActivateBool, which lets on_frame begin moving it. Reaching a stop clears IsMoving and sets
 * `once`; that starts one pause routine, which sets IsMoving again when it ends. `repeat` tells
 * the way back from the way out, and `counter` is the stop being headed for.
 */
#include "Cross_Promotion.h"

#include "platform/log/Log.h"
#include "platform/services/Services.h"

namespace {

void open_link(const std::string& link) {
    engine::engine().services().links->open(link);
}

}  // namespace

// Guards the indexing in on_frame. The sign is tested before the cast, as -1 would turn into a
// huge unsigned number.
bool Cross_Promotion::has_stops() const {
    return content && Button_positions.size() >= 2 && counter >= 0 &&
           static_cast<size_t>(counter) < Button_positions.size();
}

void Cross_Promotion::on_activate() {
    IsMoving = true;
    // The strip is put on stop 0, so the first one to head for is 1.
    counter = 1;
    if (engine::Object* strip = content.get(); strip && !Button_positions.empty())
        strip->set_local_position(Button_positions[0]);
    if (Button_positions.size() < 2 || !content)
        logging::warn("Cross_Promotion on ", object().path(),
                      ": needs a content object and at least two stops; the strip stands still");
    // The string is the op's name in reflect, so the two are to be renamed together.
    schedule("ActivateBool", 2);
}

void Cross_Promotion::ActivateBool() {
    starting_wait = true;
}

void Cross_Promotion::Move_content() {
    start_routine(pause_at_stop());
}

engine::Routine Cross_Promotion::pause_at_stop() {
    co_await engine::wait_real_seconds(2);
    IsMoving = true;
    once = false;
}

// Called every frame; clearing `once` first gives each arrival a single pause routine.
void Cross_Promotion::start_pause_if_due() {
    if (!once) return;
    once = false;
    Move_content();
}

void Cross_Promotion::on_frame() {
    if (!starting_wait || !has_stops()) return;
    engine::Object& strip = *content.get();
    const float dt = engine::engine().real_delta_time();
    engine::Vec3 p = strip.local_position();

    if (!repeat) {
        if (IsMoving) {
            p.x -= Increament_speed * dt;
            strip.set_local_position(p);
            // Stops are expected to run leftwards, each x below the one before; one further right
            // would count as reached after a single step. The strip is not snapped to the stop, so
            // it rests up to one frame's travel past it.
            if (p.x <= Button_positions[static_cast<size_t>(counter)].x) {
                IsMoving = false;
                once = true;
                ++counter;
                // With three stops the counter goes 1, 2, then 3, which equals the size: it wraps
                // to 0 and the way back begins.
                if (static_cast<size_t>(counter) == Button_positions.size()) {
                    counter = 0;
                    repeat = true;
                }
            }
        }
        start_pause_if_due();
        // On the frame that turns round, control goes on below, but IsMoving is already false, so
        // the strip waits out its pause at the last stop.
        if (!repeat) return;
    }

    if (IsMoving) {
        p.x += Decreament_speed * dt;
        strip.set_local_position(p);
        // Only stop 0 is tested, so the stops between are passed without a rest. The counter was 0
        // all the way back, and adding one makes it 1 for the next way out.
        if (p.x >= Button_positions[0].x) {
            repeat = false;
            IsMoving = false;
            once = true;
            ++counter;
        }
    }
    start_pause_if_due();
}

void Cross_Promotion::Main_Menu_Game_1_Button_Pressed() {
    open_link(Cp_MM_Button_1_Link);
}
void Cross_Promotion::Main_Menu_Game_2_Button_Pressed() {
    open_link(Cp_MM_Button_2_Link);
}
void Cross_Promotion::Main_Menu_Game_3_Button_Pressed() {
    open_link(Cp_MM_Button_3_Link);
}
void Cross_Promotion::GamePlay_Game_1_Button_Pressed() {
    open_link(Cp_Gp_Button_1_Link);
}
void Cross_Promotion::GamePlay_Game_2_Button_Pressed() {
    open_link(Cp_Gp_Button_2_Link);
}
void Cross_Promotion::GamePlay_Game_3_Button_Pressed() {
    open_link(Cp_Gp_Button_3_Link);
}

void Cross_Promotion::reflect(engine::ClassBuilder<Cross_Promotion>& c) {
    c.field("Cp_MM_Button_1_Link", &Cross_Promotion::Cp_MM_Button_1_Link)
        .field("Cp_MM_Button_2_Link", &Cross_Promotion::Cp_MM_Button_2_Link)
        .field("Cp_MM_Button_3_Link", &Cross_Promotion::Cp_MM_Button_3_Link)
        .field("Cp_Gp_Button_1_Link", &Cross_Promotion::Cp_Gp_Button_1_Link)
        .field("Cp_Gp_Button_2_Link", &Cross_Promotion::Cp_Gp_Button_2_Link)
        .field("Cp_Gp_Button_3_Link", &Cross_Promotion::Cp_Gp_Button_3_Link)
        .field("Button_positions", &Cross_Promotion::Button_positions)
        .field("content", &Cross_Promotion::content)
        .field("IsMoving", &Cross_Promotion::IsMoving)
        .field("once", &Cross_Promotion::once)
        .field("repeat", &Cross_Promotion::repeat)
        .field("starting_wait", &Cross_Promotion::starting_wait)
        .field("counter", &Cross_Promotion::counter)
        .field("Increament_speed", &Cross_Promotion::Increament_speed)
        .field("Decreament_speed", &Cross_Promotion::Decreament_speed)
        .op("ActivateBool", &Cross_Promotion::ActivateBool)
        .op("Move_content", &Cross_Promotion::Move_content)
        .op("Main_Menu_Game_1_Button_Pressed", &Cross_Promotion::Main_Menu_Game_1_Button_Pressed)
        .op("Main_Menu_Game_2_Button_Pressed", &Cross_Promotion::Main_Menu_Game_2_Button_Pressed)
        .op("Main_Menu_Game_3_Button_Pressed", &Cross_Promotion::Main_Menu_Game_3_Button_Pressed)
        .op("GamePlay_Game_1_Button_Pressed", &Cross_Promotion::GamePlay_Game_1_Button_Pressed)
        .op("GamePlay_Game_2_Button_Pressed", &Cross_Promotion::GamePlay_Game_2_Button_Pressed)
        .op("GamePlay_Game_3_Button_Pressed", &Cross_Promotion::GamePlay_Game_3_Button_Pressed);
}
