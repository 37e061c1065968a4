/*
 * Drives the horse's animator flags and plays its breathing. created finds the animator and audio
 * source and sets the first breath time; physicsTick then plays a random clip whenever that time
 * has passed and draws the next one. A missing component is logged once, and later calls simply
 * skip it.
 */
#include "player/horse.h"

#include "engine/anim/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/core/app.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "game_flow/game_controller.h"

void Horse::created() {
    animator = getComponent<engine::Animator>();
    if (engine::Animator* a = animator.get())
        a->setBool("Walk", false);
    else
        engine::log::error("Horse '" + gameObject().name() + "' has no Animator; it will not move its legs");
    audioSource = getComponent<engine::AudioSource>();
    if (!audioSource) engine::log::error("Horse '" + gameObject().name() + "' has no AudioSource; it breathes silently");
    if (breathSounds.empty()) engine::log::error("Horse '" + gameObject().name() + "' has no breath sounds");
    scheduleBreath();
}

void Horse::scheduleBreath() { nextBreathSoundTime = app().time().time + app().random().range(5.0f, 10.0f); }

void Horse::physicsTick(float h) {
    (void)h;
    // The due time is left alone while the game is not running, so an overdue breath sounds on the
    // first running tick.
    if (!GameController::ins || GameController::ins->gameState != GameController::RUNNING) return;
    if (app().time().time < nextBreathSoundTime) return;
    if (engine::AudioSource* source = audioSource.get(); source && !breathSounds.empty()) {
        const int n = static_cast<int>(breathSounds.size());
        // The upper bound is inclusive, hence n - 1.
        source->playOneShot(breathSounds[static_cast<size_t>(app().random().range(0, n - 1))]);
    }
    // Rescheduled even when nothing could be played, so the wait starts afresh either way.
    scheduleBreath();
}

void Horse::startWalking() {
    if (engine::Animator* a = animator.get()) a->setBool("Walk", true);
}

void Horse::stopWalking() {
    if (engine::Animator* a = animator.get()) {
        a->setBool("Walk", false);
        a->setInteger("Random", app().random().range(1, 4));
    }
}

void Horse::setSpeedMultiplier(float multiplier) {
    if (engine::Animator* a = animator.get()) a->setFloat("SpeedMultiplier", multiplier);
}

float Horse::speedMultiplier() const {
    const engine::Animator* a = animator.get();
    return a ? a->getFloat("SpeedMultiplier") : 1.0f;
}
