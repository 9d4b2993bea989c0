// Script commands of the vehicle package: the autopilot and driving by hand.
//
//   autopilot to SEL              the player's bus drives itself to SEL along the road graph
//   autopilot off                 hands the bus back
//   drive THROTTLE STEER SECONDS  holds the controls (each -1..1) while the game runs SECONDS
//   brake SECONDS                 full brake, no throttle, while the game runs SECONDS
//   tilt AMOUNT                   the motion sensor's sideways tilt from now on (-1..1)
//   autopilot play [SECONDS]      plays the current level to its end (AutoplayCommands.cpp)
//   autopilot keys [SECONDS]      drives it to its end by the keys alone (AutoplayCommands.cpp)
//   key down|up NAME              holds or lets go of a driving key
// Readers:
//   near SEL SEL                  distance in metres (expect near /Bus /Gate <= 5)
//   speed SEL                     km/h of a bus (signed along it) or of any body
//   autopilot                     off, driving, arrived or failed
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Script.h"
#include "Selector.h"
#include "platform/input/DriveInput.h"
#include "platform/input/HeldKeys.h"
#include "platform/physics/Physics.h"
#include "platform/vehicle/Vehicle.h"

using namespace engine;

// In AutoplayCommands.cpp: play the current level to its end, by the autopilot or by keys.
std::string autopilot_play(ScriptRunner& runner, ScriptArgs& args);
// The word play or keys has already been taken from `args` when these two are called, so the next
// token is the optional SECONDS.
std::string autopilot_keys(ScriptRunner& runner, ScriptArgs& args);

namespace {

// Six significant digits, so 12.3456789 reads as 12.3457 and 1234567 as 1.23457e+06. Script
// comparisons see no finer difference than that.
std::string number_text(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

// The whole token must be one finite number. "0.5" passes; "0.5x" fails because strtod stops at
// the x. strtod also accepts "inf" and "nan" and turns 1e999 into infinity, and isfinite refuses
// all three. `out` may be overwritten even on failure, so use it only after true.
bool parse_number(const std::optional<ScriptArgs::Token>& t, double& out) {
    if (!t || t->text.empty()) return false;
    char* end = nullptr;
    out = std::strtod(t->text.c_str(), &end);
    return end == t->text.c_str() + t->text.size() && std::isfinite(out);
}

// Finds the bus that the commands act on, or returns null with the reason in `error`.
Object* player_bus(Engine& eng, std::string& error) {
    Object* bus = eng.find_with_tag("Player");
    if (!bus)
        error = "no active object is tagged Player";
    else if (!bus->get_component<VehicleController>())
        error = bus->path() + " has no VehicleController";
    // Success is judged by `error` alone, so callers must pass an empty string: text left from an
    // earlier failure would turn a good bus into null.
    return error.empty() ? bus : nullptr;
}

// Takes one token from `args`, so two calls in a row read two selectors in their written order. A
// null result comes with `error` set.
Object* object_arg(Engine& eng, ScriptArgs& args, std::string& error) {
    auto t = args.next();
    if (!t) {
        error = "a selector is missing";
        return nullptr;
    }
    Selected s = select(eng, t->text);
    Object* o = s.as_object();
    // The selector's own message wins; the general one covers a selector that resolved without
    // error to something other than an object.
    if (!o) error = s.error.empty() ? t->text + " is not an object" : s.error;
    return o;
}

// Runs the game with the player's controls held, then lets go.
std::string hold_controls(ScriptRunner& runner, const DriveCommand& command, double seconds) {
    std::string error;
    Object* bus = player_bus(runner.game().engine(), error);
    if (!bus) return error;
    // Driving by hand ends an autopilot trip for good: the pilot is stopped before the controls
    // are set, and nothing here starts it again afterwards.
    if (auto* pilot = bus->get_component<Autopilot>()) pilot->stop();
    // A reference to the engine's held input, not a copy, so the assignment below is what the game
    // sees while it runs.
    auto& held = VehicleController::held_input(runner.game().engine());
    held = command;
    runner.run_until(seconds, nullptr);
    // Without this reset the throttle or brake would stay held through the script's later
    // commands.
    held.reset();
    return "";
}

}  // namespace

// Commands return an empty string on success and otherwise the message or usage line. Readers
// return their value and report failure through `error`.
void register_vehicle_script_commands() {
    add_script_command(
        "autopilot", "autopilot to SEL|off|play [SECONDS]|keys [SECONDS]",
        "the player's bus drives itself to SEL along the road graph; off hands it back; play plays "
        "the current level to its end; keys drives it there by the keys, reading the panel",
        [](ScriptRunner& runner, ScriptArgs& args) -> std::string {
            Engine& eng = runner.game().engine();
            auto how = args.next();
            // play and keys leave before the bus lookup, so a missing bus is not reported here for
            // them.
            if (how && how->text == "play") return autopilot_play(runner, args);
            if (how && how->text == "keys") return autopilot_keys(runner, args);
            if (!how || (how->text != "to" && how->text != "off"))
                return "autopilot play|keys [SECONDS], autopilot to SEL, or autopilot off";
            std::string error;
            Object* bus = player_bus(eng, error);
            if (!bus) return error;
            if (how->text == "off") {
                // Switching off a bus that never had an Autopilot succeeds and does nothing.
                if (auto* pilot = bus->get_component<Autopilot>()) pilot->stop();
                return "";
            }
            Object* target = object_arg(eng, args, error);
            if (!target) return error;
            auto* pilot = bus->get_component<Autopilot>();
            // The component is added on first use and stays on the bus, so later `autopilot`
            // commands and the reader find the same one.
            if (!pilot) pilot = bus->add_component<Autopilot>();
            // Once the route is accepted the command returns without running the game; the bus
            // travels while later commands do, and the `autopilot` reader tells how the trip
            // stands.
            if (!pilot->drive_to(*target))
                return "no road leads from " + bus->path() + " to " + target->path();
            return "";
        });
    add_script_command(
        "drive", "drive THROTTLE STEER SECONDS",
        "holds the controls (each -1..1) while the game runs SECONDS",
        [](ScriptRunner& runner, ScriptArgs& args) -> std::string {
            double throttle = 0, steer = 0, seconds = 0;
            // The || chain reads the tokens left to right and stops at the first bad one, so a
            // missing or malformed argument gives the usage line.
            if (!parse_number(args.next(), throttle) || !parse_number(args.next(), steer) ||
                !parse_number(args.next(), seconds))
                return "drive THROTTLE STEER SECONDS";
            // parse_number has already refused NaN, which would slip through these comparisons.
            if (throttle < -1 || throttle > 1 || steer < -1 || steer > 1)
                return "drive: throttle and steering go from -1 to 1";
            if (std::string bad = ScriptRunner::check_seconds("drive", seconds); !bad.empty())
                return bad;
            return hold_controls(
                runner, {static_cast<float>(throttle), static_cast<float>(steer), 0}, seconds);
        });
    add_script_command(
        "brake", "brake SECONDS", "full brake, no throttle, while the game runs SECONDS",
        [](ScriptRunner& runner, ScriptArgs& args) -> std::string {
            double seconds = 0;
            if (!parse_number(args.next(), seconds)) return "brake SECONDS";
            if (std::string bad = ScriptRunner::check_seconds("brake SECONDS", seconds);
                !bad.empty())
                return bad;
            // The third value is the brake, which `drive` leaves at 0.
            return hold_controls(runner, {0, 0, 1}, seconds);
        });

    add_script_command(
        "key", "key down|up NAME",
        "holds or lets go of a driving key by its name (W, S, A, D, Up, Space, R, C, ...), through "
        "the keyboard's binding table",
        [](ScriptRunner& runner, ScriptArgs& args) -> std::string {
            auto how = args.next();
            auto name = args.next();
            if (!how || !name || (how->text != "down" && how->text != "up"))
                return "key down|up NAME";
            // Checked for down and up alike, so a misspelt name fails the script instead of
            // passing unnoticed.
            if (!HeldKeys::known(name->text))
                return "key: no driving control is bound to " + name->text;
            // A pressed key stays down across later commands until `key up` with its name; unlike
            // `drive`, no time limit lets go of it.
            HeldKeys& keys = HeldKeys::of(runner.game().engine());
            if (how->text == "down")
                keys.press(name->text);
            else
                keys.release(name->text);
            return "";
        });
    add_script_command("tilt", "tilt AMOUNT",
                       "the motion sensor's sideways tilt from now on, -1 (left) to 1, as the tilt "
                       "scheme reads it",
                       [](ScriptRunner& runner, ScriptArgs& args) -> std::string {
                           double amount = 0;
                           if (!parse_number(args.next(), amount)) return "tilt AMOUNT";
                           if (amount < -1 || amount > 1) return "tilt: the tilt goes from -1 to 1";
                           // Stays set after the command returns, and no game time passes here;
                           // `tilt 0` brings it back to level.
                           DriveInput::of(runner.game().engine()).tilt = static_cast<float>(amount);
                           return "";
                       });

    add_script_reader("near", "near SEL SEL", "distance between two objects in metres",
                      [](ScriptRunner& runner, ScriptArgs& args, std::string& error) {
                          Engine& eng = runner.game().engine();
                          Object* a = object_arg(eng, args, error);
                          // The second selector is read only if the first one resolved, so `error`
                          // keeps the first failure.
                          Object* b = a ? object_arg(eng, args, error) : nullptr;
                          if (!b) return std::string();
                          // Measured between the two objects' positions, not between their nearest
                          // edges.
                          return number_text(distance(a->position(), b->position()));
                      });
    add_script_reader("speed", "speed SEL", "km/h of a bus (signed along it) or of any body",
                      [](ScriptRunner& runner, ScriptArgs& args, std::string& error) {
                          Object* o = object_arg(runner.game().engine(), args, error);
                          if (!o) return std::string();
                          // The controller comes first because its speed keeps a sign. The
                          // Rigidbody branch takes a vector's length, which is never negative: 10
                          // m/s reads as 36 whichever way the body moves.
                          if (auto* v = o->get_component<VehicleController>())
                              return number_text(v->speed_kmh);
                          if (auto* rb = o->get_component<Rigidbody>())
                              return number_text(rb->velocity().length() * 3.6);
                          error = o->path() + " has neither a VehicleController nor a Rigidbody";
                          return std::string();
                      });
    add_script_reader("autopilot", "autopilot",
                      "the autopilot's state: off, driving, arrived or failed",
                      [](ScriptRunner& runner, ScriptArgs&, std::string& error) {
                          Object* bus = player_bus(runner.game().engine(), error);
                          if (!bus) return std::string();
                          // Reading the state adds no component: a bus without an Autopilot is
                          // simply "off", while a missing bus is an error.
                          auto* pilot = bus->get_component<Autopilot>();
                          return std::string(pilot ? pilot->state_name() : "off");
                      });
}
