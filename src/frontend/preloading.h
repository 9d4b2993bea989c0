#pragma once
// The consent gate of the start-up scene: asks for consent once, remembers the answer and hands
// over to the loading panel.

#include "platform/engine/Engine.h"

class preloading : public engine::Component {
  public:
    engine::ObjRef loading_panel;
    engine::ObjRef gdpr_panel;

    void on_activate() override;

    void set_gpr_playerPref();
    void check_panel();
    void gdpr_btn_yes_no(int n);
    void start_loading();
    void loading();

    static void reflect(engine::ClassBuilder<preloading>& c);
};
