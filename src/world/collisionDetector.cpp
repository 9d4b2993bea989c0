/*
 * Trigger entries and collisions share one function, which only logs: the tag on a match, the
 * other object's path otherwise.
 */
#include "collisionDetector.h"

#include "platform/log/Log.h"

void collisionDetector::note(engine::Object& other) {
    if (other.tag() == name_tag)
        logging::info(object().path(), ": met tag ", name_tag);
    else
        logging::info(object().path(), ": met ", other.path(), ", not tagged ", name_tag);
}

void collisionDetector::reflect(engine::ClassBuilder<collisionDetector>& c) {
    c.field("name_tag", &collisionDetector::name_tag);
}
