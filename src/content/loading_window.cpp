/*
 * Builds an opaque black panel with a centred text and gives the controller access to it.
 */
#include "content/game_windows.h"

#include "content/ui_builder.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "game_flow/game_controller.h"

namespace content {

void buildLoadingWindow(engine::Scene& scene, GameController& controller) {
    engine::GameObject& window = makeWindow(scene, "LoadingWindow");
    engine::GameObject& loading = makePanel(scene, window, "LoadingImage", {0.0f, 0.0f, 0.0f, 1.0f});
    makeLabel(scene, loading, "Text", "LOADING...", {{0.5f, 0.5f}, {0.0f, 0.0f}, {600.0f, 80.0f}}, 48);
    // The controller gets the inner panel, not the window around it.
    controller.loadingImage = loading;
}

}  // namespace content
