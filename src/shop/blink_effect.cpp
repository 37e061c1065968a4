/*
 * Derives opacity from game time alone as a triangle wave, so both images pulse together: at t = 1
 * the remainder is 0.85, giving 0.75.
 */
#include "shop/blink_effect.h"

#include <cmath>

#include "engine/core/scene.h"
#include "engine/ui/image.h"
#include "engine/ui/rounded_image.h"

float BlinkEffect::opacityAt(double t) {
    const double r = std::fmod(0.85 * t, 1.6);
    return static_cast<float>(0.8 - std::abs(r - 0.8));
}

void BlinkEffect::physicsTick(float) {
    const float a = opacityAt(scene().time().time);
    if (engine::Image* i = image.get()) i->setAlpha(a);
    if (engine::RoundedImage* p = pImage.get()) p->setAlpha(a);
}
