/*
 * Passes the Quit operation, registered by name, on to the platform's quit service.
 */
#include "ApplicationManager.h"

#include "platform/services/Services.h"

void ApplicationManager::Quit() {
    engine::engine().services().quit->quit();
}

void ApplicationManager::reflect(engine::ClassBuilder<ApplicationManager>& c) {
    c.op("Quit", &ApplicationManager::Quit);
}
