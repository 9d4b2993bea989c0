#pragma once
// The addresses the game opens outside itself, kept together as scene data on one object.

#include <string>

#include "platform/engine/Engine.h"

class LinkSettings : public engine::Component {
  public:
    static engine::CompRef<LinkSettings> instance;
    std::string developer_store_page;
    std::string game_store_page;
    std::string privacy_policy;

    void on_create() override { instance = this; }

    static void reflect(engine::ClassBuilder<LinkSettings>& c);
};
