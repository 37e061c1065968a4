// Health, loot, pickups by trigger and the die sequence.
#include <algorithm>

#include "effects/pickup_health.h"
#include "effects/pickup_money.h"
#include "engine/core/app.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/physics/collider.h"
#include "engine/physics/terrain.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/text.h"
#include "game_flow/game_controller.h"
#include "game_flow/level_stats.h"
#include "game_flow/prefs_keys.h"
#include "player/first_person_controller.h"

#include "engine/core/math.h"
#include "player/horse.h"
#include "player/screen_damage.h"
#include "sound/sound_manager.h"
#include "weapons/weapon_controller.h"
#include "zombies/zombie_trigger.h"

namespace {

// Takes a pointer to the clip's member, so callers can name a sound without first checking that a
// sound manager exists. Without one, nothing plays.
void playSound(const std::string SoundManager::*clip) {
    if (SoundManager* s = SoundManager::ins) s->playSound(s->*clip, 1.0f);
}

// A layer belongs to a single object and is not inherited, so every descendant has to be set in
// turn.
void SetLayerRecursively(engine::GameObject* obj, int newLayer) {
    if (!obj) return;
    obj->setLayer(newLayer);
    for (size_t i = 0; i < obj->childCount(); ++i) SetLayerRecursively(&obj->childAt(i), newLayer);
}

}  // namespace

void FirstPersonController::showHealth() {
    if (healthText) healthText->setText(std::to_string(health));
}

void FirstPersonController::flashDamage() {
    if (!screenDamage) return;
    // The overlay may have been switched off, so it is made active before its colour is reset.
    if (!screenDamage->gameObject().activeSelf()) screenDamage->gameObject().setActive(true);
    screenDamage->resetColor();
}

void FirstPersonController::damage(int amount) {
    if (LevelStats* stats = levelStats()) {
        // Counted before health drops, and limited to what is left: a blow of 50 at 30 health adds
        // 30. A blow that takes nothing still counts as a blow.
        stats->damageTaken += std::min(std::max(amount, 0), health);
        stats->blowsTaken += 1;
    }
    // The saturating subtraction stops at the limits of int instead of wrapping, and the outer max
    // then keeps health from going below zero.
    health = std::max(engine::subSaturated(health, amount), 0);
    showHealth();
    flashDamage();
    // Further blows at zero health arrive here again, and die() ignores them through its bDead
    // check.
    if (health == 0) die();
}

void FirstPersonController::addhealth(int amount) {
    // Picking up 25 at 90 health gives 100, not 115. Saturating first keeps a huge amount from
    // overflowing before the clamp.
    health = std::clamp(engine::addSaturated(health, amount), 0, 100);
    showHealth();
    playSound(&SoundManager::genericPickupSound);
}

void FirstPersonController::addMoney(int amount) {
    // The level's end window has banked the loot and shows it: later money is left where it falls, so the
    // figure shown is the figure saved.
    if (GameController::ins && GameController::ins->isLootBanked()) return;
    // Loot gathers in the game controller and leaves this class's money field alone, which holds
    // the saved balance.
    if (GameController::ins)
        GameController::ins->lootedMoney = engine::addSaturated(GameController::ins->lootedMoney, amount);
    if (LevelStats* stats = levelStats()) {
        stats->lootPickedUp = engine::addSaturated(stats->lootPickedUp, amount);
        stats->moneyDropsCaught += 1;
    }
    playSound(&SoundManager::pickupMoneySound);
}

int FirstPersonController::getLootedMoney() const { return GameController::ins ? GameController::ins->lootedMoney : 0; }

int FirstPersonController::getMagazineCount() const {
    return weaponController ? weaponController->getMagazineCount() : 0;
}

bool FirstPersonController::canAddMagazine() const {
    return weaponController && weaponController->canAddMagazine();
}

void FirstPersonController::addMagazine() {
    if (GameController::ins) GameController::ins->closeOutOfAmmoMessage();
    if (weaponController) weaponController->addMagazine();
}

// Drops the loot gathered so far and rereads the saved balance, so money returns to what was last
// stored.
void FirstPersonController::resetPlayer() {
    firstRun = true;
    if (GameController::ins) GameController::ins->lootedMoney = 0;
    money = app().prefs().getInt(prefs_keys::Money, prefs_keys::MoneyDefault);
    health = 100;
    if (weaponController) weaponController->resetWeapons();
}

// A member without arguments, so that dieSequence can schedule it by pointer with a delay.
void FirstPersonController::levelFailedDelayed() {
    if (GameController::ins) GameController::ins->OnLevelFailedAnimation();
}

void FirstPersonController::die() {
    if (bDead) return;
    // Set before anything else is started, so a second call returns early and only one sequence
    // runs. The same flag stops the drag look and the auto-aim.
    bDead = true;
    Horse* h = horse.get();
    SetLayerRecursively(h ? &h->gameObject() : nullptr, 0);
    startSequence(dieSequence());
    dieAnimation = true;
    if (h) h->stopWalking();
    // With bDead set, checkTarget no longer updates the trigger, so the whole weapon object is
    // switched off.
    if (weaponController) weaponController->gameObject().setActive(false);
    playSound(&SoundManager::dieSound);
}

engine::Sequence FirstPersonController::dieSequence() {
    engine::Random& random = app().random();
    engine::Vec3 rest = transform().position();
    float ground = 0.0f;
    if (engine::Terrain* t = terrain.get()) ground = t->sampleHeight(rest) + t->basePosition().y;
    // The landing height is half a unit above the terrain, or 0.5 when there is no terrain.
    rest.y = ground + 0.5f;
    // A coin toss picks the side and a second draw the distance, so the body lands clear of where
    // it fell. From x = 2 it ends between 7 and 12 or between -8 and -3.
    rest.x += random.value() > 0.5f ? random.range(5.0f, 10.0f) : -random.range(5.0f, 10.0f);
    rest.z += random.value() > 0.5f ? random.range(3.0f, 5.0f) : -random.range(3.0f, 5.0f);
    do {
        const float dt = app().time().deltaTime;
        // Covers a share of the remaining distance on each pass: a frame of 0.02 seconds moves 4
        // percent of it. The cap at 1 keeps a frame longer than half a second from overshooting.
        transform().setPosition(glm::mix(transform().position(), rest, std::min(2.0f * dt, 1.0f)));
        flashDamage();
        if (Horse* h = horse.get()) {
            engine::Vec3 toHorse = h->transform().position() - transform().position();
            // Keeps the view on the horse during the fall. The length check avoids normalizing a
            // zero vector when both are in the same place.
            if (glm::length(toHorse) > 1e-5f) transform().setRotation(engine::lookRotation(glm::normalize(toHorse)));
        }
        // Yields on each pass so that frames are drawn during the fall.
        co_await engine::waitSeconds(0.01f);
    } while (transform().position().y > rest.y + 0.5f);
    // Scheduled only after the loop ends, which happens within half a unit of the landing height
    // because easing slows as it nears its goal. The level then fails two seconds later.
    invoke(&FirstPersonController::levelFailedDelayed, 2.0f, "levelFailedDelayed");
    co_await engine::nextFrame();
}

void FirstPersonController::triggerEntered(engine::Collider& other) {
    engine::GameObject& volume = other.gameObject();
    const std::string& tag = volume.tag();
    if (tag == "PickupMagazine") {
        addMagazine();
        scene().destroy(volume);
    } else if (tag == "PickupHealth") {
        // The amount is read from the pickup before its object is destroyed. A volume with the tag
        // but no pickup component is removed without effect.
        if (auto* p = volume.getComponent<PickupHealth>()) addhealth(p->amount);
        scene().destroy(volume);
    } else if (tag == "PickupMoney") {
        if (auto* p = volume.getComponent<PickupMoney>()) addMoney(p->amount);
        scene().destroy(volume);
    } else if (tag == "ZombieTrigger") {
        if (auto* t = volume.getComponent<ZombieTrigger>()) t->triggerZombies();
    } else if (tag == "LevelEndTrigger") {
        if (GameController::ins) GameController::ins->OnLevelCompletedAnimation();
    }
}
