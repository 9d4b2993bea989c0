#pragma once
// The mode panel: which mode buttons are locked, unlocking them from progress or a rewarded
// video, the highlight of the chosen mode and the pop-ups of locked modes.

#include <vector>

#include "platform/engine/Engine.h"

class ModesSelection : public engine::Component {
  public:
    static engine::CompRef<ModesSelection> instance;
    engine::ObjRef modelevelsbutton;
    std::vector<engine::ObjRef> LockImage;
    std::vector<engine::ObjRef> unselectedImages;
    std::vector<engine::ObjRef> selectedImages;
    std::vector<engine::ObjRef> alertBox;

    void on_activate() override;
    void on_start() override;
    void on_deactivate() override;

    void modeunlock1();
    void modeunlock2();
    void modeunlock3();
    void modeBtnImages();
    void back_appmode_button();
    void TrialMode_pressed();
    void freeMode_pressed();
    void snowMode_pressed();
    void MaltiplayerMode_pressed();

    // Selected: the highlighted image on and the normal one off; unselected the reverse.
    void set_selected(int button, bool selected);

    static void reflect(engine::ClassBuilder<ModesSelection>& c);

  private:
    void unlock(int button, int lock_mark);
    void make_pressable(int button);
    engine::Routine hide_alerts();
    void hide_all_alerts();
};
