/*
 * Declares a component with one operation, registered by name as Quit.
 */
#pragma once
// A quit button.

#include "platform/engine/Engine.h"

class ApplicationManager : public engine::Component {
  public:
    void Quit();

    static void reflect(engine::ClassBuilder<ApplicationManager>& c);
};
