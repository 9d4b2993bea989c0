#pragma once
// The process's ad layer, or nullptr when none is present (every placement is then skipped).

#include "platform/engine/Engine.h"
#include "platform/services/Services.h"

namespace promo {

inline AdService* ads() {
    if (!engine::Engine::has_current()) return nullptr;
    Services* services = engine::engine().services();
    return services ? services->ads.get() : nullptr;
}

}  // namespace promo
