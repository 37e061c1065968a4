#include "player/first_person_controller.h"

#include "engine/core/game_object.h"
#include "weapons/weapon_controller.h"

void FirstPersonController::setPlayerPosition(engine::GameObject* spawnPoint) {
    if (!spawnPoint) return;
    spawnPoint_ = spawnPoint;
    spawnPoint->transform().setEulerAngles(engine::Vec3(20.0f, 0.0f, 0.0f));
    transform().setPosition(spawnPoint->transform().position());
    transform().setRotation(spawnPoint->transform().rotation());
    engine::Vec3 e = transform().eulerAngles();
    startYAngle = xAngle = e.y;
    yAngle = -e.x;
    float x = spawnPoint->transform().position().x;
    walkBoundary = engine::Vec3(x - 5.0f, 0.0f, x + 5.0f);
}

void FirstPersonController::startWalking() { bWalking = true; }

void FirstPersonController::stopWalking() { bWalking = false; }

void FirstPersonController::startLevelStep(engine::GameObject* stepTarget) {
    processingStep = true;
    stepTarget_ = stepTarget;
    if (weaponController) weaponController->stopFire();
}
