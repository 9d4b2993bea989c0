/*
 * Builds small JSON scenes and runs them in a real engine for the economy screen tests.
 * SetUpTestSuite fills the global class registry, then make() packs objects and templates into a
 * Content, starts an engine over a store and loads scene 0. The recording screens append the
 * operations run on them to one shared list, which the fixture clears before each test. The lookup
 * helpers and frames() work on the engine that make() created, so make() has to come first.
 */
#include "GarageTestScene.h"

#include "platform/anim/Animator.h"

void register_garage_classes(engine::Registry& registry);
void register_promo_classes(engine::Registry& registry);

namespace garage_test {

std::vector<std::string>& screen_calls() {
    static std::vector<std::string> calls;
    return calls;
}

namespace {

// A stand-in for one menu screen or level interface: it publishes itself when active and
// records the operations the economy screens run on it. `mode_Panel` mirrors mainManu's field.
template <int N>
class ScreenStandIn : public engine::Component {
  public:
    static inline engine::CompRef<ScreenStandIn> instance;
    // Each N is a separate type with its own copy of these statics, so nine registered screens
    // keep nine names and instances apart.
    static inline std::string name;
    engine::ObjRef mode_Panel;

    void on_activate() override { instance = this; }
    template <int Op>
    void record() {
        // The order must match the indexes bound in reflect(): record<4> is bound to "reward2" and
        // logs ops[4], for example "ingamegui.reward2".
        static const char* ops[] = {"modeunlock1", "modeunlock2", "modeunlock3", "Active_level",
                                    "reward2",     "doublerwrd",  "rewardcoins", "doublerewrd"};
        screen_calls().push_back(name + "." + ops[Op]);
    }
    static void reflect(engine::ClassBuilder<ScreenStandIn>& c) {
        c.global("instance", &ScreenStandIn::instance)
            .field("mode_Panel", &ScreenStandIn::mode_Panel)
            .op("modeunlock1", &ScreenStandIn::record<0>)
            .op("modeunlock2", &ScreenStandIn::record<1>)
            .op("modeunlock3", &ScreenStandIn::record<2>)
            .op("Active_level", &ScreenStandIn::record<3>)
            .op("reward2", &ScreenStandIn::record<4>)
            .op("doublerwrd", &ScreenStandIn::record<5>)
            .op("rewardcoins", &ScreenStandIn::record<6>)
            .op("doublerewrd", &ScreenStandIn::record<7>);
    }
};

template <int N>
void add_stand_in(const char* class_name) {
    ScreenStandIn<N>::name = class_name;
    engine::Registry::global().add<ScreenStandIn<N>>(class_name);
}

}  // namespace

json obj(const std::string& name, json components, json children, bool active) {
    return {{"name", name}, {"components", components}, {"children", children}, {"active", active}};
}

json comp(const std::string& class_name, json fields) {
    fields["class"] = class_name;
    return fields;
}

void GarageScene::SetUpTestSuite() {
    auto& registry = engine::Registry::global();
    // The registry outlives a suite and this runs once for each fixture class, so one known class
    // name tells whether registration has already happened.
    if (registry.find("CarSelection")) return;
    engine::register_ui_classes(registry);
    engine::register_anim_classes(registry);
    register_garage_classes(registry);
    register_promo_classes(registry);
    add_stand_in<0>("mainManu");
    add_stand_in<1>("ModesSelection");
    add_stand_in<2>("level_selection");
    add_stand_in<3>("snowlevel_selection");
    add_stand_in<4>("parkinglevelselection");
    add_stand_in<5>("RaceModeUI");
    add_stand_in<6>("ingamegui");
    add_stand_in<7>("snowingamegui");
    add_stand_in<8>("ingameguiPickUp");
}

engine::Engine& GarageScene::make(json objects, json templates, bool with_ads,
                                  const std::function<void()>& before_load) {
    engine::Content content;
    content.add_scene("test", {{"name", "test"}, {"objects", objects}}, true);
    for (auto& [name, object] : templates.items())
        content.add_template(name, {{"name", name}, {"object", object}});
    // The old engine was built on a reference to *store_, so it has to go before the next line
    // replaces that store.
    eng_.reset();
    // Moving leaves next_store_ null, so a store given through use_store() serves one make() and
    // the following one gets a fresh in-memory store.
    store_ = next_store_ ? std::move(next_store_) : ProgressStore::in_memory();
    eng_ = std::make_unique<engine::Engine>(std::move(content), *store_);
    if (with_ads)
        services_.ads = std::make_unique<HeadlessAds>();
    else
        services_.ads.reset();
    eng_->set_services(&services_);
    if (before_load) before_load();
    // Loading is checked with EXPECT because ASSERT returns without a value, which a function
    // returning a reference cannot do.
    EXPECT_TRUE(eng_->load_scene_now(0));
    return *eng_;
}

void GarageScene::reload() {
    EXPECT_TRUE(eng_->load_scene_now(0));
}

engine::Object* GarageScene::find(const std::string& path) const {
    return eng_->scene().find(path);
}

bool GarageScene::shown(const std::string& path) const {
    engine::Object* o = find(path);
    return o && o->active_in_hierarchy();
}

std::string GarageScene::text(const std::string& path) const {
    auto* label = component<engine::Text>(path);
    // The marker keeps a missing object or Text component distinguishable from a label whose text
    // is empty.
    return label ? label->text : "<no label>";
}

void GarageScene::frames(int count, double dt) {
    for (int i = 0; i < count; ++i) eng_->frame(dt);
}

}  // namespace garage_test
