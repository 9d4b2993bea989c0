#include "Intersitial.h"

#include "AdLayer.h"

void Intersitial::on_activate() {
    if (AdService* a = promo::ads()) a->show_interstitial();
}

void Intersitial::reflect(engine::ClassBuilder<Intersitial>&) {}
