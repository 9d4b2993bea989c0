#pragma once
// The player profile: a typed name and a chosen avatar, both saved ("username", "setavater")
// and shown on the profile display. Confirming a name stops the menu from opening the name
// panel by itself ("openusername_Panel").

#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/ui/Ui.h"

class Profile : public engine::Component {
  public:
    // The race's name plates have room for this many characters of a name (the menu's name entry
    // takes no more).
    static constexpr int kMaxNameLength = 24;
    // What the race's name plate shows for a saved name: the name as it stands, empty while the
    // player has given none, cut to the limit only when a save holds more than the entry takes.
    static std::string shown_name(const std::string& saved_name);

    std::string PlayerName;
    // The name entry; its TextEntry (or, failing that, its Text) holds what the player typed.
    engine::ObjRef userName;
    std::vector<engine::ObjRef> SelectAvatarImage;
    std::vector<engine::ObjRef> DisplayAvatarImage;
    std::vector<engine::ObjRef> SelectedGlowAvatarImage;
    engine::CompRef<engine::Text> DisplayText;
    engine::ObjRef pre_active;

    void on_create() override;

    void SelectAvater(int index);
    void ChooseBtn_pressed();
    void UpdateAvater();
    void UpdateAvatarGlow();
    void prev_panel(engine::Object* obj);

    static void reflect(engine::ClassBuilder<Profile>& c);
};
