#pragma once
// The menu's controller: first-run values of the saved keys, the chain of panels from the main
// panel to a level, settings, store, exit, links and free coins.

#include <string>

#include "platform/engine/Engine.h"

class mainManu : public engine::Component {
  public:
    static engine::CompRef<mainManu> instance;
    engine::ObjRef lMode;
    engine::ObjRef UserNamePanel;
    engine::ObjRef mainMenu_envirn;
    engine::ObjRef players;
    engine::ObjRef main_panel;
    engine::ObjRef mode_Panel;
    engine::ObjRef setting_panel;
    engine::ObjRef weapon_panel;
    engine::ObjRef level_panel;
    engine::ObjRef snowlevel_panel;
    engine::ObjRef ParkingLevels;
    engine::ObjRef loading_panel;
    engine::ObjRef exit_panel;
    engine::ObjRef garage;
    engine::ObjRef playBtn;
    engine::ObjRef snowplayBtn;
    engine::ObjRef ParkPlayBtn;
    engine::ObjRef Garage;
    engine::ObjRef inapp_panel;
    engine::ObjRef StorePanel;
    engine::ObjRef soundfillbar;
    engine::ObjRef musicfillbar;
    engine::ObjRef sendingobject;

    void on_activate() override;
    void on_start() override;

    // Navigation.
    void openmainmenu();
    void play_btn_pressed();
    void back_weapon_selection();
    void weapon_play_btn_pressed();
    void mode_back_btn_pressed();
    void Mode_Back_btn_Pressed();
    void openLevelSelection();
    void openRacingScene();
    void openSnowLevelSelection();
    void openParkingLevelSelection();
    void back_level_selection();
    // Choosing a mode and a level, and play.
    void Mode_Btn_Pressed(int no);
    void level_btn_pressed(int no);
    void snowlevel_btn_pressed(int no);
    void parkinglevel_btn_pressed(int no);
    void PlayBtn_Pressed();
    // Settings.
    void setting_btn_pressed();
    void settingOpen();
    void back_setting_pressed();
    void settingbackstyle();
    void control_btn();
    void start_anim();
    void back_control_btn_pressed();
    void back_animation();
    // Store.
    void shop_btn_pressed();
    void coins_btn_pressed();
    void back_store_to_menu();
    void on_inapp_animation();
    void back_inapp_pressed();
    void back_inapp_animation();
    // Exit, links, free coins.
    void exit_btn_pressed();
    void yes_btn_pressed();
    void no_btn_pressed();
    void OpenURL(const std::string& url);
    void MoreGames();
    void RateUs();
    void Privacy();
    void freecoins();
    // Saved keys and audio levels.
    void setPlayerprefs();
    void sound_btn_pressed(int n);
    void music_btn_pressed(int n);

    static void reflect(engine::ClassBuilder<mainManu>& c);
};
