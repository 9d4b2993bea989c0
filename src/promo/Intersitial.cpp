/*
 * Turns each activation of the component into one interstitial request to the shared ad service.
 */
#include "Intersitial.h"

#include "AdLayer.h"

void Intersitial::on_activate() {
    promo::ads().show_interstitial();
}

void Intersitial::reflect(engine::ClassBuilder<Intersitial>&) {}
