#pragma once
#include <string>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace engine {
class Animator;
class AudioSource;
class GameObject;
class MorphWeights;
class Terrain;
}  // namespace engine

// A zombie's behaviour: pursuit across the terrain, movement animations, melee, hits, limb loss and death.
// Pursuit lives in zombie_ai.cpp, hits and death in zombie_ai_hits.cpp.
class Zombie_AI : public engine::Component {
public:
    // Per template.
    bool forceIdle = false;
    bool forceWalk = false;
    bool forceRun = false;
    bool forceCrawl = false;
    int health = 100;
    int attackPower = 1;
    float triggerDistance = 0.0f;
    engine::Ref<engine::GameObject> torso;
    std::string type = "walker";
    float attackDistance = 6.0f;
    float crawlAttackDistance = 6.0f;
    // The ground it walks on, given by the level that places it or the spawner that makes it.
    engine::Ref<engine::Terrain> terrain;

    bool bDead = false;

    void created() override;
    void started() override;
    void frameTick(float dt) override;

    bool isDead() const { return bDead; }
    // The point the zombie walks to: the target's position now.
    void updateAttackPosition(engine::GameObject* target);
    engine::GameObject* attackTarget() const { return attackTarget_.get(); }
    engine::Vec3 getAttackPosition() const { return attackPosition_; }
    // Wakes a dormant zombie after `latency` seconds.
    void activateZombieDelayed(float latency);
    void activateZombie();
    // A spawner's zombie: its settings, movement style, level toughening and 60-s life.
    void initFromSpawner(int _attackPower, int _health, bool _forceIdle, bool _forceWalk, bool _forceRun,
                         bool _forceCrawl, float _triggerDistance, float _firstStartTime, bool randomizeMove);
    // A projectile struck `hitPart`, one of this zombie's body parts, at `hitPoint` with `damage`.
    // Virtual so that tests can stand in for the zombie.
    virtual void takeHit(engine::GameObject* hitPart, engine::Vec3 hitPoint, int damage);
    void takeHit(engine::Vec3 hitPoint, int damage);
    void checkFront();
    void delayedAnimSlowdown();
    void die();
    void throwHMoney();

    bool isCrawling() const { return bCrawl_; }
    bool isRunning() const { return bRun_; }
    bool isWalking() const { return bWalk_; }
    bool isIdle() const { return bIdle_; }
    float getPlayerDistance() const { return playerDistance_; }
    engine::GameObject* getHead() const { return head_.get(); }
    double getFirstStartTime() const { return firstStartTime_; }

private:
    double now() const;
    float frameDuration() const;
    engine::GameObject* playerObject() const { return player_.get(); }
    void moveToPlayer();
    void attackPlayer();
    void idleAnim(bool immediate);
    void walkAnim(bool immediate);
    void runAnim(bool immediate);
    void crawlAnim(bool immediate);
    void crossFadeState(const std::string& state, float transition);
    void playState(const std::string& state);
    void playMoveAnimation();
    void playMoveAnimationImmediate();
    void chooseMoveStyle(bool immediate);
    void positionOnTerrain();
    void faceTarget();
    void setSpeedMultiplier(float value);
    int removeBodyParts(engine::GameObject* bodyPart, engine::Vec3 hitPoint, int damage);
    void removePart(engine::GameObject* bodyPart, const char* sibling1, const char* sibling2);
    void startCrawling(engine::GameObject* bodyPart);
    void goreEffects(engine::Vec3 hitPoint);
    void bloodEffect(engine::Vec3 hitPoint);
    void throwMagazine();
    engine::Vec3 dropStart(engine::Vec3& to) const;

    engine::Ref<engine::Animator> animator_;
    engine::Ref<engine::AudioSource> audioSource_;
    engine::Ref<engine::GameObject> player_;
    engine::Ref<engine::GameObject> attackTarget_;
    engine::Ref<engine::GameObject> head_;
    bool bRun_ = false, bWalk_ = false, bIdle_ = false, bCrawl_ = false;
    double nextMoveTime_ = 0.0;
    double nextAttackTime_ = 0.0;
    float walkSpeed_ = 2.0f, runSpeed_ = 7.5f, crawlSpeed_ = 1.1f;
    double crawlStartTime_ = 0.0;
    double nextAnimTime_ = 0.0;
    bool frontBlocked_ = false;
    double checkFrontTime_ = 0.0;
    engine::Vec3 attackPosition_{0.0f};
    float defaultAttackDistance_ = 6.0f;
    float playerDistance_ = 0.0f;
    engine::Vec3 itemThrowPosition_{0.0f, 3.0f, 12.0f};
    double nextSplatterSoundTime_ = 0.0;
    double firstStartTime_ = 0.0;
    int currentLevel_ = 1;
    double nextDamageTime_ = 0.0;
    double takeHitTime_ = 0.0;
};
