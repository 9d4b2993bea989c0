/*
 * Builds a small driving level as JSON and drives it for the tests. Small helpers make objects and
 * components, larger ones combine them into a level template, a bus template and a scene, and
 * make() loads these into a fresh engine with an in-memory store and recording analytics. Object
 * names are the contract: component fields refer to paths such as /UI/fail_panel and the tests
 * look up the same paths, so a rename has to be done in both. A test calls make(), usually play(),
 * then advances frames or calls trigger handlers directly and reads the outcome through the query
 * helpers.
 */
#include "CareerScene.h"

#include "career/GameStarter.h"
#include "career/LevelHandle.h"
#include "career/PassengerStop.h"
#include "career/PassengrPath.h"
#include "career/Timer.h"
#include "career/passangercontroller.h"
#include "core/GameManager1.h"
#include "core/GameManger.h"
#include "garage/CarSelection.h"
#include "platform/anim/Animator.h"
#include "platform/physics/Physics.h"

void register_career_classes(engine::Registry& registry);
void register_hud_classes(engine::Registry& registry);
void register_core_classes(engine::Registry& registry);
void register_frontend_classes(engine::Registry& registry);
void register_vehicle_classes(engine::Registry& registry);
void register_path_classes(engine::Registry& registry);

namespace career_test {

// Empty braces passed for components or children arrive as JSON null, not as an empty list. Both
// are turned into arrays here, so callers can write {} to skip one and the scene still holds
// lists.
json obj(const std::string& name, json components, json children, bool active) {
    if (components.is_null()) components = json::array();
    if (children.is_null()) children = json::array();
    return {{"name", name}, {"components", components}, {"children", children}, {"active", active}};
}

// The fields are a copy, so adding the class leaves the caller's object alone. A "class" key
// already among them is overwritten.
json comp(const std::string& class_name, json fields) {
    fields["class"] = class_name;
    return fields;
}

namespace {

json at(json o, float x, float z = 0) {
    o["position"] = {x, 0, z};
    return o;
}

json trigger(float x, float y, float z) {
    return comp("BoxCollider", {{"is_trigger", true}, {"size", {x, y, z}}});
}

// Passengers start in a row: index 0 at x -2, index 1 at -3, index 2 at -4. Their bags start
// hidden and carry the same names as the bags on the bus, so one index picks the matching bag on
// either side.
json passenger(int i, bool colliders) {
    json o = obj("P" + std::to_string(i),
                 {comp("passangerMovement", {{"bag", {"Bag0", "Bag1"}}}),
                  comp("Animator", {{"parameters", {{{"name", "idle"}}, {{"name", "walking"}}}}})},
                 {obj("Bag0", {}, {}, false), obj("Bag1", {}, {}, false)});
    o["tag"] = "Passenger";
    // Bodies are needed only where the physics itself has to report contacts. They are kinematic
    // and free of gravity, so the walking code decides where a passenger is.
    if (colliders) {
        o["components"].push_back(
            comp("Rigidbody", {{"is_kinematic", true}, {"use_gravity", false}}));
        o["components"].push_back(comp("SphereCollider", {{"radius", 0.3}}));
    }
    return at(o, -2.0f - static_cast<float>(i));
}

// The name list and the child objects come from the same stops in the same order, so a place in
// picksanddroppoints is a place on the route. Every stop must have a "name" key, because a lookup
// in a const JSON object cannot add a missing one.
json level_template(const LevelOptions& o) {
    json stops = json::array();
    json names = json::array();
    for (auto& s : o.stops) {
        stops.push_back(s);
        names.push_back(s["name"]);
    }
    json children = {at(obj("Start"), 0, -10), passenger(0, o.colliders), passenger(1, o.colliders),
                     passenger(2, o.colliders)};
    for (auto& s : stops) children.push_back(s);
    return obj("Level",
               {comp("LevelHandle", {{"start_position", "Start"},
                                     {"passangers", {"P0", "P1", "P2"}},
                                     {"no_of_passengers", 3},
                                     {"no_of_Bags", 1},
                                     {"picksanddroppoints", names},
                                     {"is_packages", o.packages}})},
               children);
}

// The scene has no ground, so gravity is off and the bus stays where a test puts it.
json bus_template(bool colliders) {
    json o =
        obj("Bus",
            {comp("Rigidbody", {{"use_gravity", false}}),
             comp("PassengrPath", {{"bags", {"Bag0", "Bag1"}}})},
            {at(obj("Target"), 1), at(obj("Target (1)"), 2), at(obj("Target (2)"), 3),
             obj("All Audio Sources"), obj("Bag0", {}, {}, false), obj("Bag1", {}, {}, false)});
    o["tag"] = "Player";
    // The trigger reaches 1.5 to each side of the bus, so "Target" at x 1 lies inside it and a
    // passenger walking there has to enter the volume.
    if (colliders) {
        o["components"].push_back(comp("BoxCollider", {{"size", {1, 1, 1}}}));
        o["components"].push_back(trigger(3, 3, 4));
    }
    return o;
}

json gameplay_scene(const std::string& name, const LevelOptions& o) {
    json levels = json::array(), times = json::array(), rewards = json::array();
    // Entries 0 to 17 all exist, so a test at level 17 meets the start-up's own limit and not the
    // end of a table.
    for (int i = 0; i <= 17; ++i) {
        levels.push_back("level");
        times.push_back(o.level_time);
        rewards.push_back(o.reward);
    }
    json sound = obj("Sound", {comp("interactiveSound")});
    sound["tag"] = "interactiveSound";
    // The pause, fail, success, resume and loading panels start hidden, so seeing one means that
    // something opened it. The Timer sits on GameTime inside the driving panel, and hiding either
    // stops the clock. The sceneNo values match the order in which make() adds the scenes, counted
    // from 0: Career 2, Snow 4, Parking 5.
    json ui = obj(
        "UI",
        {comp(o.gui, {{"disable_obj", {"/UI/controls"}},
                      {"ingame_panel", "/UI/ingame_panel"},
                      {"pause_panel", "/UI/pause_panel"},
                      {"fail_panel", "/UI/fail_panel"},
                      {"level_success", "/UI/level_success"},
                      {"loading_panel", "/UI/loading_panel"},
                      {"control_active", {"/UI/mark0", "/UI/mark1", "/UI/mark2"}},
                      {"LevelReward", rewards},
                      {"coins_txt", "/UI/ingame_panel/coins"},
                      {"petrol_bar", "/UI/petrol"},
                      {"fill_bar", "/UI/fill"},
                      {"resume_panel", "/UI/resume_panel"},
                      {"sceneNo", name == "Snow"      ? 4
                                  : name == "Parking" ? 5
                                                      : 2}})},
        {obj("ingame_panel", {},
             {obj("GameTime", {comp("Text"), comp("Timer")}), obj("coins", {comp("Text")})}),
         obj("pause_panel", {}, {}, false), obj("fail_panel", {}, {}, false),
         obj("level_success", {}, {}, false), obj("resume_panel", {}, {}, false),
         obj("loading_panel", {comp("Loading", {{"scen_index", 1}, {"waitTime", 1}})}, {}, false),
         obj("controls", {}, {}, false), obj("mark0", {}, {}, false), obj("mark1", {}, {}, false),
         obj("mark2", {}, {}, false), obj("petrol", {comp("Image", {{"fill_amount", 0.2}})}),
         obj("fill", {comp("Image", {{"fill_amount", 0.3}})})});
    ui["tag"] = "ingamegui";
    // Only the first car record is marked Selected. make() points currentCar at index 1 when a
    // test wants a bus that must not be placed.
    json starter = obj(
        "Starter", {comp("GameStarter", {{"traffic", "/Traffic"},
                                         {"showLevelno", "/Banner"},
                                         {"fadeScreen", "/Fade"},
                                         {"start_panel", "/StartPanel"},
                                         {"No_of_Passenger_in_Level", "/StartPanel/passengers"},
                                         {"No_of_Bags_in_Level", "/StartPanel/bags"},
                                         {"GivenTime", "/StartPanel/time"},
                                         {"callPanel", "/CallPanel"},
                                         {"GameTime", "/UI/ingame_panel/GameTime"},
                                         {"ingame_panel", "/UI/ingame_panel"},
                                         {"Players", {"bus", "bus"}},
                                         {"PlayersCars",
                                          {{{"model", "bus"}, {"Selected", true}},
                                           {{"model", "bus_locked"}, {"Selected", false}}}},
                                         {"PlayerBGMusic", {"/Music/m0", "/Music/m1", "/Music/m2"}},
                                         {"Levels", levels},
                                         {"ControlsCanvas", "/Controls"},
                                         {"LevelTime", times}})});
    // Traffic starts hidden while the banner and the call panel start visible, the reverse of what
    // the start-up should leave in the career scene, so the tests see a real change.
    return {
        {"name", name},
        {"objects",
         {sound, ui, starter, obj("Traffic", {}, {}, false),
          obj("Banner", {comp("Text"), comp("ShowLevelNo", {{"levelno", "/Banner"}})}),
          obj("Fade", {comp("Image"), comp("Animator", {{"states", {{{"name", "fadeScreen"}}}}})}),
          obj("StartPanel", {},
              {obj("passengers", {comp("Text")}), obj("bags", {comp("Text")}),
               obj("time", {comp("Text")})}),
          obj("CallPanel"), obj("Controls"), obj("Music", {}, {obj("m0"), obj("m1"), obj("m2")})}}};
}

}  // namespace

// At most one of the three flags is set; an empty kind leaves all of them false and still gets a
// "Spot", as a pick-up does. A drop-off gets one position for each of the three passengers. Every
// stop has z 20, so a test parks the bus at (x, 0, 20).
json stop(const std::string& name, const std::string& kind, float x) {
    json fields = {
        {"pickup", kind == "pickup"}, {"dropup", kind == "dropup"}, {"finish", kind == "finish"}};
    json children = json::array();
    if (kind == "dropup") {
        fields["dropposition"] = "D0";
        fields["dropposition1"] = "D1";
        fields["dropposition2"] = "D2";
        children = {at(obj("D0"), 5, 5), at(obj("D1"), 6, 5), at(obj("D2"), 7, 5),
                    at(obj("Area", {comp("PassengerStop")}), 5, 4)};
    } else {
        fields["dropposition"] = "Spot";
        children = {at(obj("Spot"), 0, 4)};
    }
    return at(obj(name, {comp("passangercontroller", fields)}, children), x, 20);
}

// The cube of 4 around z 20 covers 18 to 22, far from the bus's start at z -10, so nothing fires
// until a test moves the bus.
json stop_volume(const std::string& name, const std::string& kind, float x) {
    json s = stop(name, kind, x);
    s["components"].push_back(trigger(4, 4, 4));
    return s;
}

// GoogleTest calls this once for each fixture class, but the registry lasts for the whole process.
// Finding GameStarter means an earlier suite has filled it, so nothing is registered twice.
void CareerScene::SetUpTestSuite() {
    auto& registry = engine::Registry::global();
    if (registry.find("GameStarter")) return;
    engine::register_ui_classes(registry);
    engine::register_anim_classes(registry);
    register_physics_classes(registry);
    register_path_classes(registry);
    register_vehicle_classes(registry);
    register_core_classes(registry);
    register_frontend_classes(registry);
    register_career_classes(registry);
    register_hud_classes(registry);
}

// A test may call this several times. Each call replaces the engine, the store and the services,
// so objects and references from the call before must not be used again.
engine::Engine& CareerScene::make(const LevelOptions& options) {
    options_ = options;
    // An empty route cannot be asked for, since it is replaced by the default one.
    if (options_.stops.empty())
        options_.stops = {stop("S0", "pickup", 0), stop("S1", "dropup", 30)};
    engine::Content content;
    content.add_scene("Boot", {{"name", "Boot"}, {"objects", json::array()}}, true);
    content.add_scene("Menu", {{"name", "Menu"}, {"objects", json::array()}}, true);
    content.add_scene("Career", gameplay_scene("Career", options_), true);
    content.add_scene("Race", {{"name", "Race"}, {"objects", json::array()}}, true);
    content.add_scene("Snow", gameplay_scene("Snow", options_), true);
    content.add_scene("Parking", gameplay_scene("Parking", options_), true);
    content.add_template("level", {{"name", "level"}, {"object", level_template(options_)}});
    content.add_template("bus", {{"name", "bus"}, {"object", bus_template(options_.colliders)}});
    content.add_template("bus_locked",
                         {{"name", "bus_locked"}, {"object", bus_template(options_.colliders)}});
    // The old engine goes first because it was given the store by reference and the services by
    // pointer; neither may be replaced while it still lives.
    eng_.reset();
    store_ = ProgressStore::in_memory();
    eng_ = std::make_unique<engine::Engine>(std::move(content), *store_);
    services_.ads.reset();
    if (options_.with_ads) services_.ads = std::make_unique<HeadlessAds>();
    services_.analytics = std::make_unique<RecordingAnalytics>();
    eng_->set_services(&services_);
    // The saved keys go in before the scene loads, because the start-up has already read them when
    // make() returns. Modes 3 and 4 have level keys of their own; any other mode, 2 included, uses
    // level_no.
    store().set_int("mode", options_.mode);
    const char* level_key = options_.mode == 3   ? "snow_level"
                            : options_.mode == 4 ? "parking_level"
                                                 : "level_no";
    store().set_int(level_key, options_.level);
    store().set_int("controls", options_.controls);
    // A new engine starts every class-wide value afresh; these are what the menu would have set.
    GameManager1::level_no = options_.level;
    GameManger::gun_no = options_.gun;
    if (!options_.bus_selected) CarSelection::currentCar = 1;
    // ASSERT_TRUE would not compile here: it returns without a value, and this function returns
    // the engine.
    EXPECT_TRUE(eng_->load_scene_now(options_.scene));
    return *eng_;
}

// The extra frame costs no level time, because the countdown is still hidden: a level of 2 s has
// 1.1 s left after play() and a frame of 0.9 s.
void CareerScene::play() {
    eng_->frame(0.02);  // the start steps run before the player can press anything
    auto* starter = find("/Starter")->get_component<GameStarter>();
    starter->callPanelShow();
}

engine::Object* CareerScene::find(const std::string& path) const {
    return eng_->scene().find(path);
}

// A path that finds nothing also counts as not shown, so a false result does not prove that the
// object exists.
bool CareerScene::shown(const std::string& path) const {
    engine::Object* o = find(path);
    return o && o->active_in_hierarchy();
}

std::string CareerScene::text(const std::string& path) const {
    engine::Object* o = find(path);
    auto* label = o ? o->get_component<engine::Text>() : nullptr;
    return label ? label->text : "<no label>";
}

engine::Object* CareerScene::bus() const {
    return find("/Bus");
}

// Frozen means that the body is kinematic. Without a bus the answer is false, so check bus() first
// where that matters.
bool CareerScene::bus_frozen() const {
    engine::Object* b = bus();
    auto* body = b ? b->get_component<engine::Rigidbody>() : nullptr;
    return body && body->is_kinematic;
}

engine::Object* CareerScene::level_part(const std::string& path) const {
    return find("/Level/" + path);
}

engine::Component* CareerScene::gui() const {
    engine::Object* ui = find("/UI");
    return ui ? ui->get_component(options_.gui) : nullptr;
}

// Without a Timer the result is -1000, far below the small negative value that a last frame can
// leave, such as -0.4.
float CareerScene::time_left() const {
    Timer* t = Timer::instance.get();
    return t ? t->StartTime : -1000;
}

void CareerScene::frames(int count, double dt) {
    for (int i = 0; i < count; ++i) eng_->frame(dt);
}

// Calls the handler directly, so no colliders are needed. The check that the stop is open stands
// in for the physics, which would be bypassed here. A failed assertion leaves only this helper;
// the test itself goes on.
void CareerScene::bus_enters(const std::string& stop_name) {
    engine::Object* s = level_part(stop_name);
    ASSERT_TRUE(s && s->active_in_hierarchy()) << stop_name << " is not open";
    s->get_component<passangercontroller>()->on_trigger_enter(*bus());
}

void CareerScene::passenger_boards(int index) {
    engine::Object* p = level_part("P" + std::to_string(index));
    ASSERT_TRUE(p);
    bus()->get_component<PassengrPath>()->on_trigger_enter(*p);
}

void CareerScene::passenger_reaches_area(const std::string& stop_name, int index) {
    engine::Object* area = level_part(stop_name + "/Area");
    engine::Object* p = level_part("P" + std::to_string(index));
    ASSERT_TRUE(area && p);
    area->get_component<PassengerStop>()->on_trigger_enter(*p);
}

// The cast holds because make() installs a RecordingAnalytics each time. The list belongs to that
// object and ends with the next make().
const std::vector<AnalyticsEvent>& CareerScene::events() const {
    return static_cast<RecordingAnalytics*>(services_.analytics.get())->events();
}

// Entries of one event are listed one by one, for example "M1_LevelStart=3". A value that is not a
// 64-bit integer appears as "?", so a changed type shows up as a failed comparison.
std::vector<std::string> CareerScene::gameplay_events() const {
    std::vector<std::string> out;
    for (auto& e : events()) {
        if (e.name != "GamePlay") continue;
        for (auto& [key, value] : e.entries) {
            auto* v = std::get_if<std::int64_t>(&value);
            out.push_back(key + "=" + (v ? std::to_string(*v) : std::string("?")));
        }
    }
    return out;
}

}  // namespace career_test
