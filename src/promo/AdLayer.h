#pragma once
// The game's ad layer: where none is present, a stand-in that shows nothing (`present()` false).

#include "platform/engine/Engine.h"
#include "platform/services/Services.h"

namespace promo {

inline AdService& ads() {
    return *engine::engine().services().ads;
}

}  // namespace promo
