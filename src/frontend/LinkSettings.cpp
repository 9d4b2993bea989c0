/*
 * Publishes the object's link texts to other code through a shared instance and lists them for
 * scene data.
 */
#include "LinkSettings.h"

engine::CompRef<LinkSettings> LinkSettings::instance;

void LinkSettings::reflect(engine::ClassBuilder<LinkSettings>& c) {
    c.global("instance", &LinkSettings::instance)
        .field("developer_store_page", &LinkSettings::developer_store_page)
        .field("game_store_page", &LinkSettings::game_store_page)
        .field("privacy_policy", &LinkSettings::privacy_policy);
}
