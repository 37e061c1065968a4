/*
 * Shows the overlay at full strength, then lowers its alpha each frame; at 0.5 per second that
 * takes two seconds. Without an image, the first tick hides the object.
 */
#include "player/screen_damage.h"

#include "engine/core/game_object.h"
#include "engine/ui/image.h"

void ScreenDamage::started() {
    image = getComponent<engine::Image>();
    resetColor();
}

void ScreenDamage::resetColor() {
    engine::Image* i = image.get();
    if (!i || !gameObject().activeInHierarchy()) return;
    i->setColor({1.0f, 1.0f, 1.0f, 1.0f});
}

void ScreenDamage::frameTick(float dt) {
    engine::Image* i = image.get();
    if (i && i->alpha() > 0.0f) {
        i->setColor({1.0f, 1.0f, 1.0f, i->alpha() - dt * fadeSpeed});
        return;
    }
    gameObject().setActive(false);
}
