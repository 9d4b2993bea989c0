/*
 * Saves the player's name and avatar number and brings the profile images and label in line with
 * them. The saved store is the shared state: the update methods read from it rather than from
 * members, so a new value must be saved before they are called. Picking an avatar refreshes the
 * glow at once, while the display images and the name follow when UpdateAvater runs.
 */
#include "Profile.h"

#include <cstddef>
#include <cstdint>

#include "GarageHelpers.h"
#include "core/SavedKeys.h"
#include "platform/log/Log.h"
#include "platform/ui/Ui.h"

using garage::set_shown;

namespace {

// Prefers a TextEntry over a plain Text on the same object, and gives an empty string when there
// is no object or neither component.
std::string typed_text(engine::Object* entry) {
    if (!entry) return {};
    if (auto* field = entry->get_component<engine::TextEntry>()) return field->text;
    if (auto* label = entry->get_component<engine::Text>()) return label->text;
    return {};
}

bool is_saved_avatar(size_t index) {
    // The index is widened to a signed type so that a negative saved number matches no avatar
    // instead of turning into a huge unsigned one.
    return static_cast<long long>(index) == saved::get_int(key::setavater);
}

}  // namespace

std::string Profile::shown_name(const std::string& saved_name) {
    return engine::first_characters(saved_name, kMaxNameLength);
}

void Profile::on_create() {
    for (const engine::ObjRef& glow : SelectedGlowAvatarImage) set_shown(glow, false);
    UpdateAvater();
    UpdateAvatarGlow();
}

void Profile::UpdateAvater() {
    const std::int32_t avatar = saved::get_int(key::setavater);
    // An out-of-range number is logged and left in the save; no image in the glow list then
    // matches it.
    if (avatar < 0 || static_cast<size_t>(avatar) >= SelectedGlowAvatarImage.size())
        logging::warn("Profile: saved avatar ", avatar, " is not one of the avatars");
    garage::set_label(DisplayText, saved::store().get_string(key::username));
    for (size_t i = 0; i < DisplayAvatarImage.size(); ++i)
        set_shown(DisplayAvatarImage[i], is_saved_avatar(i));
}

void Profile::UpdateAvatarGlow() {
    for (size_t i = 0; i < SelectedGlowAvatarImage.size(); ++i) {
        const bool chosen = is_saved_avatar(i);
        // `entry` gives nullptr when this list is shorter than the glow list, and set_shown skips
        // it. The plain and the glowing image of one avatar are opposites, so one of the two
        // shows.
        set_shown(garage::entry(SelectAvatarImage, static_cast<long long>(i)), !chosen);
        set_shown(SelectedGlowAvatarImage[i], chosen);
    }
}

// The display images keep the earlier avatar until UpdateAvater runs, which ChooseBtn_pressed does
// on confirming.
void Profile::SelectAvater(int index) {
    saved::set_int(key::setavater, index);
    UpdateAvatarGlow();
}

void Profile::ChooseBtn_pressed() {
    engine::Object* entry = userName.get();
    if (!entry) logging::warn("Profile: no name entry; saving an empty name");
    // Saved whatever it holds: the entry decides how long a name may be typed.
    PlayerName = typed_text(entry);
    // Has to come before UpdateAvater, which fills the label from the saved name and not from
    // PlayerName.
    saved::store().set_string(key::username, PlayerName);
    UpdateAvater();
    saved::set_int(key::openusername_Panel, 1);
}

void Profile::prev_panel(engine::Object* obj) {
    pre_active = obj;
}

void Profile::reflect(engine::ClassBuilder<Profile>& c) {
    c.field("PlayerName", &Profile::PlayerName)
        .field("userName", &Profile::userName)
        .field("SelectAvatarImage", &Profile::SelectAvatarImage)
        .field("DisplayAvatarImage", &Profile::DisplayAvatarImage)
        .field("SelectedGlowAvatarImage", &Profile::SelectedGlowAvatarImage)
        .field("DisplayText", &Profile::DisplayText)
        .field("pre_active", &Profile::pre_active)
        .op("SelectAvater", &Profile::SelectAvater)
        .op("ChooseBtn_pressed", &Profile::ChooseBtn_pressed)
        .op("UpdateAvater", &Profile::UpdateAvater)
        .op("UpdateAvatarGlow", &Profile::UpdateAvatarGlow)
        .op("prev_panel", &Profile::prev_panel);
}
