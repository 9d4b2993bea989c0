#include "LinkSettings.h"

engine::CompRef<LinkSettings> LinkSettings::instance;

void LinkSettings::reflect(engine::ClassBuilder<LinkSettings>& c) {
    c.global("instance", &LinkSettings::instance)
        .field("developer_store_page", &LinkSettings::developer_store_page)
        .field("game_store_page", &LinkSettings::game_store_page)
        .field("privacy_policy", &LinkSettings::privacy_policy)
        .field("Cp_MM_Button_1_Link", &LinkSettings::Cp_MM_Button_1_Link)
        .field("Cp_MM_Button_2_Link", &LinkSettings::Cp_MM_Button_2_Link)
        .field("Cp_MM_Button_3_Link", &LinkSettings::Cp_MM_Button_3_Link)
        .field("Cp_Gp_Button_1_Link", &LinkSettings::Cp_Gp_Button_1_Link)
        .field("Cp_Gp_Button_2_Link", &LinkSettings::Cp_Gp_Button_2_Link)
        .field("Cp_Gp_Button_3_Link", &LinkSettings::Cp_Gp_Button_3_Link);
}
