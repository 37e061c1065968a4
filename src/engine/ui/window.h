#pragma once
#include "engine/core/game_object.h"

namespace engine {

// Windows are plain objects: shown when active. Both accept a missing window so callers wired to
// optional UI need no checks.
inline void show(GameObject* window) {
    if (window) window->setActive(true);
}
inline void hide(GameObject* window) {
    if (window) window->setActive(false);
}

}  // namespace engine
