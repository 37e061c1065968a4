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
inline void show(const Ref<GameObject>& window) { show(window.get()); }
inline void hide(const Ref<GameObject>& window) { hide(window.get()); }

}  // namespace engine
