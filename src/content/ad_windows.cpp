#include "content/ad_windows.h"

#include "ads/rewarded_loot_offer.h"
#include "content/ui_builder.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game_flow/game_controller.h"

namespace content {

engine::GameObject& buildSplashWindow(engine::Scene& scene) {
    engine::GameObject& window = makeWindow(scene, "SplashWindow");
    engine::GameObject& picture = makePanel(scene, window, "Picture", {1.0f, 1.0f, 1.0f, 1.0f});
    picture.getComponent<engine::Image>()->setPictureName("splash");
    // A dark band keeps the title readable over any part of the picture.
    makeImage(scene, window, "TitleBand", {{0.5f, 0.62f}, {0.0f, 0.0f}, {1280.0f, 170.0f}}, {0.0f, 0.0f, 0.0f, 0.55f});
    makeLabel(scene, window, "Title", "UNDEAD TRAIL", {{0.5f, 0.62f}, {0.0f, 0.0f}, {900.0f, 130.0f}}, 84)
        .setColor({0.92f, 0.86f, 0.7f, 1.0f});
    makeLabel(scene, window, "Loading", "Loading...", {{0.5f, 0.12f}, {0.0f, 0.0f}, {600.0f, 60.0f}}, 30);
    return window;
}

void addRewardedOffer(engine::Scene& scene, engine::GameObject& levelEndWindow, GameController& controller) {
    auto& offer = levelEndWindow.addComponent<RewardedLootOffer>();
    offer.controller = &controller;
    // Its own row between the rate button and NEXT LEVEL, so it fits portrait screens as well.
    engine::Button& button = makeButton(scene, levelEndWindow, "RewardedAdButton", "WATCH AD: LOOT AGAIN",
                                        {{0.5f, 0.319f}, {0.0f, 0.0f}, {360.0f, 44.0f}},
                                        callOn(offer, &RewardedLootOffer::watch));
    button.gameObject().setActive(false);
    offer.offerButton = &button.gameObject();
}

}  // namespace content
