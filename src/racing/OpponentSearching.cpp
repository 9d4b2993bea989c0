/*
 * Runs the opponent panel as one timed routine: on_start sets the opening state and draws the
 * opponent, then starts search, which waits, reveals the drawn opponent through show_opponent and
 * finally hands over to RacingMode::initial_level. The draw is kept in index, made before the
 * search begins, so the waits are only for show. The scene references used here are checked before
 * use, so a missing picture or sound leaves out its own step.
 */
#include "OpponentSearching.h"

#include "RacingMode.h"
#include "core/SavedKeys.h"
#include "garage/Profile.h"
#include "platform/anim/Animator.h"
#include "platform/log/Log.h"
#include "platform/store/ProgressStore.h"

namespace {

// Switches the whole object that holds the component, not the component alone; an unset reference
// is skipped.
template <typename T>
void show(const engine::CompRef<T>& c, bool on) {
    if (T* p = c.get()) p->object().set_active(on);
}

}  // namespace

void OpponentSearching::on_start() {
    show(selectedAudio, false);
    show(searchingAudio, true);
    show(Versus, false);
    show(AINameDisplay, false);
    ProgressStore& store = engine::engine().store();
    if (engine::Text* name = PlayerName.get())
        name->text = Profile::shown_name(store.get_string(key::username));
    // The draw must come before the routine starts, because show_opponent only reads index and
    // picks nothing itself.
    index = engine::engine().random_range(0, static_cast<int>(AIAvatar.size()));
    std::int32_t avatar = store.get_int(key::setavater);
    // Exactly the picture at the saved position is shown; a saved number outside the list hides
    // them all.
    for (size_t i = 0; i < PlayerAvatar.size(); ++i)
        show(PlayerAvatar[i], static_cast<std::int32_t>(i) == avatar);
    start_routine(search());
}

void OpponentSearching::show_opponent() {
    for (size_t i = 0; i < AIAvatar.size(); ++i) {
        engine::Image* avatar = AIAvatar[i].get();
        if (!avatar) continue;
        engine::Object& o = avatar->object();
        // The other avatars are hidden here, so only the drawn one stays on the panel.
        if (static_cast<std::int32_t>(i) != index) {
            o.set_active(false);
            continue;
        }
        o.set_active(true);
        o.set_local_position({0, 0, 0});
        // Anchored at (0, 0): the picture keeps its size, centred on its anchors.
        if (auto* r = o.get_component<engine::UiRect>()) {
            // Half the distance between the offsets becomes the new extent on both sides: offsets
            // of -20 and 80 in x give a half of 50, so the picture runs from -50 to 50 and is
            // still 100 wide.
            engine::Vec3 half = (r->offset_max - r->offset_min) * 0.5f;
            r->offset_min = {-half.x, -half.y, 0};
            r->offset_max = {half.x, half.y, 0};
        }
        if (engine::Text* name = AINameDisplay.get()) {
            name->object().set_active(true);
            // AINames runs parallel to AIAvatar. When it is shorter, the label is shown with the
            // text it already had.
            if (i < AINames.size())
                name->text = AINames[i];
            else
                logging::warn("OpponentSearching: no name for opponent ", i);
        }
    }
}

engine::Routine OpponentSearching::search() {
    co_await engine::wait_seconds(4.5);
    // The searching animation is stopped before the avatars are set, so it no longer runs while
    // the drawn one is placed.
    if (engine::Object* anim_object = contant.get())
        if (auto* anim = anim_object->get_component<engine::Animator>()) anim->set_enabled(false);
    show(searchingAudio, false);
    show(selectedAudio, true);
    show_opponent();
    co_await engine::wait_seconds(0.7);
    show(Versus, true);
    show(selectedAudio, false);
    co_await engine::wait_seconds(2);
    // The panel usually carries this component: the steps after its deactivation still run,
    // as no wait comes between them.
    RacingMode* mode = RacingMode::instance.get();
    // Without the race set-up the routine ends here, with the panel still up and no race placed.
    if (!mode) co_return;
    if (engine::Object* panel = mode->OpponentPanel.get()) panel->set_active(false);
    mode->initial_level();
}

void OpponentSearching::reflect(engine::ClassBuilder<OpponentSearching>& c) {
    c.field("searchingAudio", &OpponentSearching::searchingAudio)
        .field("selectedAudio", &OpponentSearching::selectedAudio)
        .field("Versus", &OpponentSearching::Versus)
        .field("contant", &OpponentSearching::contant)
        .field("PlayerAvatar", &OpponentSearching::PlayerAvatar)
        .field("AIAvatar", &OpponentSearching::AIAvatar)
        .field("AINames", &OpponentSearching::AINames)
        .field("PlayerName", &OpponentSearching::PlayerName)
        .field("AINameDisplay", &OpponentSearching::AINameDisplay)
        .field("index", &OpponentSearching::index);
}
