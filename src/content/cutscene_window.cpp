/*
 * Builds the cutscene screen: an opaque black panel, a picture stretched over it and a button that
 * hands control back to the game controller. No picture is chosen here; the controller receives a
 * reference to the image component in cutsceneImage.
 */
#include "content/game_windows.h"

#include "content/ui_builder.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "game_flow/game_controller.h"

namespace content {

void buildCutsceneWindow(engine::Scene& scene, GameController& controller) {
    engine::GameObject& window = makeWindow(scene, "CutsceneWindow");
    engine::GameObject& panel = makePanel(scene, window, "CutscenePanel", {0.0f, 0.0f, 0.0f, 1.0f});
    engine::GameObject& pictureObj = scene.createObject("CutsceneImage", &panel);
    pictureObj.setLayer(5);
    auto& picture = pictureObj.addComponent<engine::Image>();
    auto& rt = pictureObj.addComponent<engine::RectTransform>();
    // Anchors on opposite corners with no extra size make the picture follow the panel at any
    // screen size.
    rt.setAnchors({0.0f, 0.0f}, {1.0f, 1.0f});
    rt.setSizeDelta({0.0f, 0.0f});
    makeButton(scene, panel, "ContinueButton", "CONTINUE", {{0.85f, 0.1f}, {0.0f, 0.0f}, {280.0f, 80.0f}},
               callOn(controller, &GameController::OnGameStartRunningAfterCutscene));
    controller.cutsceneImage = picture;
}

}  // namespace content
