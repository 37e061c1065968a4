/*
 * Picks the button from gameState at the moment of enabling, so the controller must set the final
 * state before it shows the window.
 */
#include "game_flow/level_end_buttons.h"

#include "engine/core/game_object.h"
#include "game_flow/game_controller.h"

void LevelEndButtons::enabled() {
    bool completed = GameController::ins && GameController::ins->gameState == GameController::LEVEL_COMPLETED;
    if (engine::GameObject* next = gameObject().child("NextLevelButton")) next->setActive(completed);
    if (engine::GameObject* retry = gameObject().child("RestartButton")) retry->setActive(!completed);
}
