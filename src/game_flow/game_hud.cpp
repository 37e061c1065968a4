/*
 * Polls the controller, the player and the level stats each frame, so none of them has to notify
 * the HUD. The last shown values are kept and compared, and a label is rewritten only when its
 * number changes. They start at -1, which makes the first frame with a controller fill both
 * labels.
 */
#include "game_flow/game_hud.h"

#include <algorithm>
#include <string>

#include "engine/core/app.h"
#include "engine/core/game_object.h"
#include "engine/ui/text.h"
#include "engine/ui/window.h"
#include "game_flow/game_controller.h"
#include "game_flow/level.h"
#include "game_flow/level_stats.h"
#include "player/first_person_controller.h"
#include "zombies/zombie_ai.h"

namespace {

int bulletHits() {
    int n = 0;
    if (const LevelStats* stats = levelStats())
        for (const auto& [part, hits] : stats->hitsByPart) n += hits;
    return n;
}

bool targetHeld() {
    const GameController* gc = GameController::ins;
    const FirstPersonController* player = gc ? gc->getPlayer() : nullptr;
    if (!player || player->bDead || !gc->isGameRunning()) return false;
    engine::GameObject* t = player->target.get();
    const Zombie_AI* zombie = t ? t->getComponent<Zombie_AI>() : nullptr;
    return zombie && !zombie->isDead();
}

}  // namespace

// Takes the first step count above the kills so far, so stepKills must ascend. With {5, 12} and 20
// zombies, 5 kills leave 7, and 12 kills leave 8 to the level's end.
int GameHud::killsLeftInStretch() {
    const GameController* gc = GameController::ins;
    if (!gc) return 0;
    int end = gc->totalZombies;
    if (const Level* level = gc->getLevel())
        for (int kills : level->stepKills)
            if (kills > gc->zombiesKilled) {
                end = std::min(end, kills);
                break;
            }
    return std::max(end - gc->zombiesKilled, 0);
}

void GameHud::started() {
    engine::hide(reticle.get());
    engine::hide(hitMarker.get());
    // Takes hits already recorded as the baseline, so they do not flash the marker on the first
    // frame.
    hitsSeen_ = bulletHits();
}

void GameHud::frameTick(float) {
    const GameController* gc = GameController::ins;
    if (!gc) return;
    if (levelText && gc->currentLevel != shownLevel_) {
        shownLevel_ = gc->currentLevel;
        levelText->setText("LEVEL " + std::to_string(shownLevel_));
    }
    if (const int left = killsLeftInStretch(); killsLeftText && left != shownKillsLeft_) {
        shownKillsLeft_ = left;
        killsLeftText->setText("ZOMBIES LEFT <color=#ff5a3c>" + std::to_string(left) + "</color>");
    }
    if (reticle && reticle->activeSelf() != targetHeld()) reticle->setActive(!reticle->activeSelf());

    const double now = app().time().time;
    // Several hits in one frame give one mark, and a new hit while it shows extends its time.
    if (const int hits = bulletHits(); hits > hitsSeen_) {
        hitsSeen_ = hits;
        hitMarkerUntil_ = now + hitMarkerSeconds;
        engine::show(hitMarker.get());
    } else if (hitMarker && hitMarker->activeSelf() && now >= hitMarkerUntil_) {
        engine::hide(hitMarker.get());
    }
}
