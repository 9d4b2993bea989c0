/*
 * Forwards a press to the published `ChaseCamera`, or does nothing without one.
 */
#include "ViewButton.h"

#include "ChaseCamera.h"

void ViewButton::press() {
    if (ChaseCamera* camera = ChaseCamera::instance.get()) camera->next_view();
}

void ViewButton::reflect(engine::ClassBuilder<ViewButton>& c) {
    c.op("press", &ViewButton::press);
}
