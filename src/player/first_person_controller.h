#pragma once
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/template.h"
#include "player/curve_controlled_bob.h"
#include "player/horse.h"
#include "player/fov_kick.h"
#include "player/lerp_controlled_bob.h"

namespace engine {
class AudioSource;
class Camera;
class CharacterMover;
class Terrain;
class Text;
}  // namespace engine
class ScreenDamage;
class WeaponController;

// The player: the ride along the route, the step travel between fights, the drag look and the auto-aim.
// Movement lives in first_person_controller_movement.cpp, the look in first_person_controller_look.cpp.
class FirstPersonController : public engine::Component {
public:
    // Set when the scene is built.
    engine::Ref<WeaponController> weaponController;
    engine::Ref<engine::Text> moneyText;
    engine::Ref<engine::Text> healthText;
    engine::Ref<ScreenDamage> screenDamage;
    std::vector<engine::Template> horseTemplates;
    bool m_IsWalking = true;
    float m_WalkSpeed = 3.0f;
    float m_RunSpeed = 6.0f;
    float m_RunstepLenghten = 0.7f;
    float m_JumpSpeed = 10.0f;
    float m_StickToGroundForce = 10.0f;
    float m_GravityMultiplier = 2.0f;
    bool m_UseFovKick = false;
    FOVKick m_FovKick;
    bool m_UseHeadBob = true;
    CurveControlledBob m_HeadBob;
    LerpControlledBob m_JumpBob;
    float m_StepInterval = 5.0f;
    std::vector<std::string> m_FootstepSounds{"hoof_1", "hoof_2", "hoof_3", "hoof_4"};
    std::string m_JumpSound = "jump";
    std::string m_LandSound = "land";

    // Working state.
    engine::Ref<engine::Camera> m_Camera;
    bool m_Jump = false;
    float m_YRotation = 0.0f;
    engine::Vec2 m_Input{0.0f};
    engine::Vec3 m_MoveDir{0.0f};
    engine::Ref<engine::CharacterMover> m_CharacterMover;
    unsigned m_CollisionFlags = 0;
    bool m_PreviouslyGrounded = false;
    engine::Vec3 m_OriginalCameraPosition{0.0f};
    float m_StepCycle = 0.0f;
    float m_NextStep = 0.0f;
    bool m_Jumping = false;
    engine::Ref<engine::AudioSource> m_AudioSource;
    engine::Vec3 FirstPoint{0.0f};
    engine::Vec3 SecondPoint{0.0f};
    engine::Vec3 lastPoint{0.0f};
    float xAngle = 0.0f;
    float yAngle = 0.0f;
    float xAngleTemp = 0.0f;
    float yAngleTemp = 0.0f;
    bool firstRun = true;
    float mouseSensitivity = 1.0f;
    double targetUpdateTime = 0.0;
    engine::Ref<engine::GameObject> target;
    int money = 0;
    int health = 100;
    bool bDead = false;
    float startYAngle = 0.0f;
    bool processingStep = false;
    bool processingStepAngle = false;
    engine::Ref<engine::GameObject> stepTarget;
    engine::Ref<Horse> horse;
    int currentHorse = 0;
    bool bWalking = false;
    engine::Vec3 walkBoundary{0.0f};  // x: lower and z: upper world-X bound of the walk corridor
    engine::Ref<engine::GameObject> spawnPoint;
    bool dieAnimation = false;
    engine::Ref<engine::Terrain> terrain;

    void started() override;
    void frameTick(float dt) override;
    void physicsTick(float h) override;
    void moverHit(const engine::MoverHit& hit) override;

    // Puts body and horse at the spawn point, facing +Z and looking 20 degrees down.
    void setPlayerPosition(engine::GameObject* _spawnPoint);
    void startWalking();
    void stopWalking();
    // Starts the glide to a step's target and releases the trigger.
    void startLevelStep(engine::GameObject* _stepTarget);
    Horse* getHorse() const { return horse.get(); }
    // The next drag starts from the body's actual orientation.
    void resetTransformAngles() { firstRun = true; }

    engine::GameObject* cameraObject() const;
    // Where the body will be `seconds` from now if it keeps riding as it does: the walk, the step travel
    // under way or the one a finished step is about to start. Thrown drops are aimed with it.
    engine::Vec3 positionAfter(float seconds) const;

    // Health, loot, pickups and death (first_person_controller_health.cpp).
    void damage(int amount);
    void addhealth(int amount);
    int getHealth() const { return health; }
    // Money picked up goes to the game controller, which banks it at the level's end.
    void addMoney(int amount);
    int getLootedMoney() const;
    int getMoney() const { return money; }
    int getMagazineCount() const;
    bool canAddMagazine() const;
    void addMagazine();
    void resetPlayer();
    void triggerEntered(engine::Collider& other) override;
    void levelFailedDelayed();

private:
    void stepTravel(float dt);
    void stepTurn(float dt);
    void Move(float h);
    void ProgressStepCycle(float speed, float h);
    void PlayFootStepAudio();
    void UpdateCameraPosition(float speed, float h);
    void dragLook();
    void beginDrag(engine::Vec3 point);
    void followDrag(engine::Vec3 point);
    void applyDrag();
    void checkTarget();
    void die();
    engine::Sequence dieSequence();
    void showHealth();
    void flashDamage();
};
