// The parking level pieces on a small scene: who counts for the bay, the failure zones, the
// approach zone and the camera switch, and how the arrows turn.

#include <gtest/gtest.h>

#include <memory>

#include <nlohmann/json.hpp>

#include "career/Timer.h"
#include "parking/BusPark.h"
#include "parking/Parking.h"
#include "parking/ParkingLevelEnd.h"
#include "parking/Parklevels.h"
#include "parking/parking_sign.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SceneFile.h"
#include "platform/physics/Physics.h"
#include "platform/services/Services.h"
#include "platform/store/ProgressStore.h"
#include "platform/ui/Ui.h"

// Builds one fresh engine and scene per test from JSON, then calls the trigger handlers of the
// parking components directly and checks what they changed. The zones carry no colliders, so no
// overlap in the scene sets them off; each reported entry or exit is a call in a test. Helpers
// look objects up by path and read whether they are shown or frozen. The scene's list order
// matters, because the approach zones look for the bus as they become active. Tests check rejected
// objects before the accepted one, since an accepted entry changes the state being compared.
void register_physics_classes(engine::Registry& registry);
void register_vehicle_classes(engine::Registry& registry);
void register_path_classes(engine::Registry& registry);
void register_core_classes(engine::Registry& registry);
void register_frontend_classes(engine::Registry& registry);
void register_career_classes(engine::Registry& registry);
void register_hud_classes(engine::Registry& registry);
void register_parking_classes(engine::Registry& registry);
namespace engine {
void register_ui_classes(Registry& registry);
void register_anim_classes(Registry& registry);
}  // namespace engine

namespace {

using nlohmann::json;

json obj(const std::string& name, json components = json::array(), json children = json::array(),
         bool active = true, const std::string& tag = "") {
    // A bare {} passed for components or children arrives as JSON null, so it is turned into an
    // empty array here; callers can write {} for "none". The active flag and tag are written only
    // when they differ from the defaults.
    json o = {{"name", name},
              {"components", components.is_null() ? json::array() : components},
              {"children", children.is_null() ? json::array() : children}};
    if (!active) o["active"] = false;
    if (!tag.empty()) o["tag"] = tag;
    return o;
}

json comp(const std::string& cls, json fields = json::object()) {
    fields["class"] = cls;
    return fields;
}

// The scene has no ground, so gravity is off to keep the bodies from falling during the frames
// that run.
json body() {
    return json::array({comp("Rigidbody", {{"use_gravity", false}}), comp("BoxCollider")});
}

class ParkingPieces : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        auto& registry = engine::Registry::global();
        // The registry is global to the process and outlives this suite. Finding this one class is
        // taken to mean that the whole list below has been registered.
        if (registry.find("Parklevels")) return;
        engine::register_ui_classes(registry);
        engine::register_anim_classes(registry);
        register_physics_classes(registry);
        register_path_classes(registry);
        register_vehicle_classes(registry);
        register_core_classes(registry);
        register_frontend_classes(registry);
        register_career_classes(registry);
        register_hud_classes(registry);
        register_parking_classes(registry);
    }

    void SetUp() override {
        json ui = obj("UI",
                      {comp("ingamegui", {{"disable_obj", {"/Controls"}},
                                          {"ingame_panel", "/UI/ingame"},
                                          {"fail_panel", "/UI/fail"},
                                          {"level_success", "/UI/win"}})},
                      {obj("ingame", {}, {obj("GameTime", {comp("Text"), comp("Timer")})}),
                       obj("fail", {}, {}, false), obj("win", {}, {}, false)},
                      true, "ingamegui");
        // Order is part of the setup: EarlyZone precedes Bus and LateZone follows it. The
        // index-based edits below also rely on it, so an object inserted above Arrow or Target
        // shifts them.
        json objects = {
            ui,
            obj("Controls"),
            obj("Guide"),
            // Becomes active before the bus exists, like a zone built with its level.
            obj("EarlyZone", {comp("Parking", {{"passengers", {"/Guide", nullptr}}})}),
            obj("Bus", body(), {obj("Marker", body(), {}, true, "cube")}, true, "Player"),
            obj("LateZone", {comp("Parking")}),
            obj("Car", body(), {}, true, "car"),
            obj("Bay",
                {comp("Parklevels", {{"cam", "Cam"}, {"particles", "Fx"}, {"arrow", "/Arrow"}})},
                {obj("Cam", {}, {}, false), obj("Fx")}),
            obj("Zone", {comp("ParkingLevelEnd")}),
            obj("Switch", {comp("BusPark", {{"PickPointcamera", "View"}})},
                {obj("View", {}, {}, false)}),
            obj("Arrow", {comp("parking_sign")}),
            obj("Target"),
        };
        // Target lies 10 m along +x from Arrow, which starts turned 30 degrees, so facing the
        // target is a visible change.
        objects[11]["position"] = {10, 0, 0};
        objects[10]["rotation"] = {0, 30, 0};
        engine::Content content;
        content.add_scene("Parking", {{"name", "Parking"}, {"objects", objects}}, true);
        eng_.reset();
        store_ = ProgressStore::in_memory();
        eng_ = std::make_unique<engine::Engine>(std::move(content), *store_);
        services_.analytics = std::make_unique<RecordingAnalytics>();
        eng_->set_services(&services_);
        // Stored before the load so that components becoming active with the scene already find
        // it.
        eng_->store().set_int("mode", 4);
        ASSERT_TRUE(eng_->load_scene_now("Parking"));
        // Timer::instance belongs to the loaded scene, so this has to follow the load.
        Timer::instance->StartTime = 10;
        eng_->frame(0.02);
    }

    engine::Object& find(const std::string& path) {
        engine::Object* o = eng_->scene().find(path);
        EXPECT_TRUE(o) << path;
        return *o;
    }
    // Counts hidden parents too: an object that is itself active still reads as not shown under an
    // inactive one.
    bool shown(const std::string& path) { return find(path).active_in_hierarchy(); }
    bool frozen(const std::string& path) {
        return find(path).get_component<engine::Rigidbody>()->is_kinematic;
    }
    // The result is dereferenced unchecked, so the object at the path must carry a T.
    template <typename T>
    T& part(const std::string& path) {
        return *find(path).get_component<T>();
    }

    // Members are destroyed in reverse order, so the engine goes before the store and services it
    // was given; keep it last.
    Services services_;
    std::unique_ptr<ProgressStore> store_;  // a fresh one for each engine
    std::unique_ptr<engine::Engine> eng_;
};

TEST_F(ParkingPieces, OnlyThePlayerCountsForTheBayAndTheFailureZones) {
    EXPECT_FALSE(shown("/Bay/Fx"));  // hidden when the bay becomes active
    // The marker is a child of the bus but is tagged "cube", so belonging to the player's bus is
    // not enough to count.
    for (const char* other : {"/Car", "/Bus/Marker"}) {
        part<Parklevels>("/Bay").on_trigger_enter(find(other));
        part<ParkingLevelEnd>("/Zone").on_trigger_enter(find(other));
    }
    EXPECT_FALSE(shown("/Bay/Cam"));
    EXPECT_TRUE(shown("/Arrow"));
    EXPECT_FALSE(frozen("/Car"));
    EXPECT_FALSE(shown("/UI/fail"));

    part<Parklevels>("/Bay").on_trigger_enter(find("/Bus"));
    EXPECT_TRUE(frozen("/Bus"));
    EXPECT_TRUE(shown("/Bay/Cam"));
    EXPECT_TRUE(shown("/Bay/Fx"));
    EXPECT_FALSE(shown("/Arrow"));
}

// No frame runs between the call and the checks, so the freeze, the hidden bus and the panel
// change must all happen inside the handler.
TEST_F(ParkingPieces, AFailureZoneFreezesTheBusAndFailsAtOnce) {
    part<ParkingLevelEnd>("/Zone").on_trigger_enter(find("/Bus"));
    EXPECT_TRUE(frozen("/Bus"));
    EXPECT_FALSE(find("/Bus").active_self());
    EXPECT_TRUE(shown("/UI/fail"));
    EXPECT_FALSE(shown("/UI/ingame"));
}

TEST_F(ParkingPieces, TheApproachZoneTakesTheBusThatEntersWhenItFoundNoneOnActivation) {
    // EarlyZone hides its passengers on activation, and the null entry after Guide in that list
    // must not upset it.
    EXPECT_FALSE(shown("/Guide"));
    EXPECT_EQ(part<Parking>("/EarlyZone").playerCar.get(), nullptr);
    EXPECT_EQ(part<Parking>("/LateZone").playerCar.get(), &find("/Bus"));
    // Both zones set the shared instance, and the one activated last holds it.
    EXPECT_EQ(Parking::instance.get(), &part<Parking>("/LateZone"));

    // Read afresh rather than assumed to be 10, because a frame has run since that was set.
    float left = Timer::instance->StartTime;
    part<Parking>("/EarlyZone").on_trigger_enter(find("/Car"));
    EXPECT_FLOAT_EQ(Timer::instance->StartTime, left);
    part<Parking>("/EarlyZone").on_trigger_enter(find("/Bus"));
    EXPECT_EQ(part<Parking>("/EarlyZone").playerCar.get(), &find("/Bus"));
    EXPECT_TRUE(frozen("/Bus"));
    EXPECT_FALSE(shown("/Controls"));
    // Only the bus earns the 20 extra seconds; the car before it left the time alone.
    EXPECT_FLOAT_EQ(Timer::instance->StartTime, left + 20);
}

TEST_F(ParkingPieces, TheCameraSwitchShowsForTheMarkerAndHidesWhenAnythingLeaves) {
    auto& sw = part<BusPark>("/Switch");
    // Here the bus itself does not count, unlike at the bay: the switch answers to the "cube"
    // child.
    sw.on_trigger_enter(find("/Bus"));
    sw.on_trigger_enter(find("/Car"));
    EXPECT_FALSE(shown("/Switch/View"));
    sw.on_trigger_enter(find("/Bus/Marker"));
    EXPECT_TRUE(shown("/Switch/View"));
    // The car never opened the view, yet its leaving closes it while the marker is still inside.
    sw.on_trigger_exit(find("/Car"));
    EXPECT_FALSE(shown("/Switch/View"));
}

TEST_F(ParkingPieces, ArrowsKeepTheirTurnUntilGivenATargetThenFaceIt) {
    engine::Object& arrow = find("/Arrow");
    // At 30 degrees of yaw forward is about (0.5, 0, 0.87), and a frame without a target must
    // leave it so.
    engine::Vec3 before = arrow.rotation().forward();
    eng_->frame(0.02);
    engine::Vec3 after = arrow.rotation().forward();
    EXPECT_NEAR(after.x, before.x, 1e-5);
    EXPECT_NEAR(after.z, before.z, 1e-5);

    part<parking_sign>("/Arrow").change_arrow(&find("/Target"));
    eng_->frame(0.02);
    engine::Vec3 f = arrow.rotation().forward();
    // From the origin to (10, 0, 0) the direction is (1, 0, 0), so x rises from 0.5 to 1 within a
    // single frame.
    EXPECT_NEAR(f.x, 1, 1e-4);
    EXPECT_NEAR(f.y, 0, 1e-4);
    // Standing on its target an arrow has no way to face: it keeps the last one.
    find("/Target").set_position(arrow.position());
    eng_->frame(0.02);
    EXPECT_NEAR(arrow.rotation().forward().x, 1, 1e-4);
}

}  // namespace
