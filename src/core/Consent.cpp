/*
 * Saves the consent answer and passes what it allows to the ad and analytics services; record ends
 * in apply, which reads the answer back from the store.
 */
#include "Consent.h"

#include "core/SavedKeys.h"
#include "platform/log/Log.h"
#include "platform/services/Services.h"

namespace consent {

void record(std::int32_t answer) {
    if (answer != 0 && answer != 1) return;
    saved::set_int(key::consent_answer, answer);
    apply();
}

bool personal_data_allowed() {
    // A missing key counts as allowed, so its presence is tested before its value.
    return !saved::has(key::consent_answer) || saved::get_int(key::consent_answer) != 0;
}

void apply() {
    Services& services = engine::engine().services();
    const bool allowed = personal_data_allowed();
    services.ads->set_personalised(allowed);
    services.analytics->set_allowed(allowed);
    if (!allowed) logging::info("consent declined: no analytics, non-personalised ads only");
}

}  // namespace consent
