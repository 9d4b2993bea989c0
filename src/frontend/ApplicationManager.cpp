#include "ApplicationManager.h"

#include "platform/services/Services.h"

void ApplicationManager::Quit() {
    Services* s = engine::engine().services();
    if (s && s->quit) s->quit->quit();
}

void ApplicationManager::reflect(engine::ClassBuilder<ApplicationManager>& c) {
    c.op("Quit", &ApplicationManager::Quit);
}
