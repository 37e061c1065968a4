/*
 * Offsets a camera's local position from a stored rest position while a shake budget lasts, and
 * writes the rest position back once it is spent. The rest position must be taken at start, before
 * the first shake, because every frame works from it. A timed shake is spread over frame ticks,
 * while a single jolt is written at once.
 */
#include "player/camera_shake.h"

#include "engine/core/app.h"
#include "engine/core/game_object.h"

void CameraShake::created() {
    if (!camTransform) camTransform = &gameObject();
}

void CameraShake::started() {
    shakeDuration = 0.0f;
    if (engine::GameObject* t = target()) originalPos = t->transform().localPosition();
}

// Falls back to this component's own object when the handle is empty, so callers need no null
// check.
engine::GameObject* CameraShake::target() const {
    engine::GameObject* t = camTransform.get();
    return t ? t : &gameObject();
}

void CameraShake::shakeCamera(float _shakeDuration, float _shakeAmount, float _roughness) {
    // Written as a negated comparison so that NaN is turned away too.
    if (!(_shakeDuration > 0.0f)) return;
    shakeDuration = _shakeDuration;
    shakeAmount = _shakeAmount;
    roughness = _roughness;
}

void CameraShake::shakeCameraOnce(float _shakeAmount) {
    engine::Random& r = app().random();
    const float x = r.range(-0.1f, 0.1f) * _shakeAmount;
    const float y = r.range(-0.1f, 0.1f) * _shakeAmount;
    target()->transform().setLocalPosition({x, y, originalPos.z});
    // Ends any timed shake as well, so the next tick takes the rest branch.
    shakeDuration = 0.0f;
}

void CameraShake::frameTick(float dt) {
    engine::Transform& t = target()->transform();
    if (shakeDuration > 0.0f) {
        // Offsets start from the rest position, not the current one, so jolts never add up. With
        // an amount of 0.7 the camera rises by up to 0.07 and moves back by up to 0.105.
        engine::Random& r = app().random();
        // Up and back only: the kick of a shot. X stays at rest, so a camera set off-centre stays there.
        const float y = originalPos.y + r.range(0.0f, 0.1f) * shakeAmount;
        const float z = originalPos.z + r.range(-0.15f, 0.0f) * shakeAmount;
        t.setLocalPosition({originalPos.x, y, z});
        // Roughness shortens the shake: a duration of 0.3 at roughness 2 lasts about 0.15 seconds.
        shakeDuration -= dt * roughness;
    } else {
        shakeDuration = 0.0f;
        t.setLocalPosition(originalPos);
    }
}
