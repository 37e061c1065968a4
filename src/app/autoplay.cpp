#include "app/autoplay.h"

#include <algorithm>
#include <cmath>

#include "engine/core/app.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_transform.h"
#include "game_flow/game_controller.h"
#include "player/first_person_controller.h"
#include "zombies/zombie_ai.h"

namespace app {

namespace {

constexpr int kAimFinger = 40;
constexpr int kTapFinger = 41;
// The drag look's limits, as the player's look applies them.
constexpr float kYawWindow = 25.0f;
constexpr float kLowestElevation = -30.0f;
constexpr float kHighestElevation = 15.0f;
// Where the eye rests with nothing in range: level down the road, over the heads of zombies still far
// off, so that no round goes on them at a third of its damage.
constexpr float kRestElevation = 0.0f;

float wrap180(float degrees) {
    float d = std::fmod(degrees + 180.0f, 360.0f);
    if (d < 0.0f) d += 360.0f;
    return d - 180.0f;
}

float degrees(float radians) { return radians * 180.0f / 3.14159265f; }

engine::Button* shownButton(engine::Scene& scene, const char* path) {
    engine::GameObject* obj = scene.findPath(path);
    engine::Button* b = obj ? obj->getComponent<engine::Button>() : nullptr;
    return b && b->isActiveAndEnabled() && b->interactable() ? b : nullptr;
}

}  // namespace

// Topmost window first (an advert or the consent form covers everything; the cutscene covers the progress
// window it was started from). PLAY from the main menu and RETRY after a lost level as well, so a run never
// stalls on a window.
const char* const AutoPlayer::kButtons[] = {
    "InterstitialAd/CloseButton",                  "RewardedAd/CloseButton",
    "ConsentForm/Dialog/ConsentButton",
    "CutsceneWindow/CutscenePanel/ContinueButton", "LevelEndWindow/NextLevelButton",
    "LevelEndWindow/RestartButton",                "LevelProgressWindow/StartButton",
    "MainMenu/PlayButton",                         nullptr,
};

AutoPlayer::AutoPlayer(uint64_t seed) : AutoPlayer(seed, Habits{}) {}

// Its own stream, so that playing draws nothing from the game's random numbers.
AutoPlayer::AutoPlayer(uint64_t seed, Habits habits) : random_(seed * 2654435761u + 97u), habits_(habits) {}

void AutoPlayer::apply(engine::App& app, float dt) {
    clock_ += dt;
    liftedThisFrame_ = false;
    engine::Scene* scene = app.activeScene();
    if (!scene) return;
    if (scene != sceneSeen_) {
        sceneSeen_ = scene;
        pendingButton_.clear();
        target_.reset();
        lift(app);
    }
    if (tapDown_) {
        app.input().queueTouch(kTapFinger, engine::TouchPhase::Ended, tapPoint_);
        tapDown_ = false;
        return;
    }
    pressButtons(app, *scene, dt);
    if (!pendingButton_.empty() || tapDown_) return;
    aim(app, *scene, dt);
}

void AutoPlayer::pressButtons(engine::App& app, engine::Scene& scene, float) {
    engine::Button* button = nullptr;
    const char* path = nullptr;
    for (const char* const* p = kButtons; *p && !button; ++p)
        if ((button = shownButton(scene, *p))) path = *p;
    if (!button) {
        pendingButton_.clear();
        return;
    }
    if (pendingButton_ != path) {
        pendingButton_ = path;
        pressAt_ = clock_ + random_.range(habits_.buttonReaction[0], habits_.buttonReaction[1]);
    }
    lift(app);
    if (clock_ < pressAt_ || liftedThisFrame_) return;
    auto* rt = button->gameObject().getComponent<engine::RectTransform>();
    if (!rt) return;
    const engine::Input& input = app.input();
    const engine::Rect r = rt->screenRect({static_cast<float>(input.screenWidth()), static_cast<float>(input.screenHeight())});
    // Somewhere in the middle half of the button, as a thumb lands.
    tapPoint_ = r.center() + engine::Vec2(random_.range(-0.25f, 0.25f) * r.width, random_.range(-0.25f, 0.25f) * r.height);
    app.input().queueTouch(kTapFinger, engine::TouchPhase::Began, tapPoint_);
    tapDown_ = true;
    pendingButton_.clear();
}

void AutoPlayer::lift(engine::App& app) {
    if (!fingerDown_) return;
    app.input().queueTouch(kAimFinger, engine::TouchPhase::Ended, finger_);
    fingerDown_ = false;
    liftedThisFrame_ = true;
}

void AutoPlayer::grip(engine::App& app) {
    const engine::Input& input = app.input();
    const float w = static_cast<float>(input.screenWidth()), h = static_cast<float>(input.screenHeight());
    // The thumb goes down below the middle of the screen, away from the centre it watches.
    finger_ = {w * random_.range(0.4f, 0.6f), h * random_.range(0.25f, 0.4f)};
    speed_ = w * random_.range(habits_.dragSpeed[0], habits_.dragSpeed[1]);
    app.input().queueTouch(kAimFinger, engine::TouchPhase::Began, finger_);
    fingerDown_ = true;
}

void AutoPlayer::moveFinger(engine::App& app, engine::Vec2 to) {
    finger_ = to;
    app.input().queueTouch(kAimFinger, engine::TouchPhase::Moved, finger_);
}

void AutoPlayer::aim(engine::App& app, engine::Scene&, float dt) {
    GameController* gc = GameController::ins;
    FirstPersonController* player = gc ? gc->getPlayer() : nullptr;
    engine::GameObject* cam = player ? player->cameraObject() : nullptr;
    // The view does not answer a finger during step travel or after death: hands off until it does.
    if (!gc || !player || !cam || !gc->isGameRunning() || player->bDead || player->processingStep ||
        player->processingStepAngle) {
        target_.reset();
        lift(app);
        return;
    }
    const engine::Input& input = app.input();
    const float w = static_cast<float>(std::max(input.screenWidth(), 1));
    const float h = static_cast<float>(std::max(input.screenHeight(), 1));
    const engine::Transform& view = cam->transform();
    const engine::Vec3 eye = view.position();
    const engine::Vec3 forward = view.forward();
    float vfov = 60.0f;
    if (auto* c = cam->getComponent<engine::Camera>()) vfov = c->fieldOfView;
    const float halfV = vfov * 0.5f;
    const float halfH = degrees(std::atan(std::tan(halfV * 3.14159265f / 180.0f) * w / h));

    // The nearest live zombie on screen. The one already aimed at stays chosen while it lives in range,
    // unless another comes a good deal nearer: the eye goes to the bigger threat.
    Zombie_AI* best = nullptr;
    float bestDistance = habits_.sightRange;
    Zombie_AI* held = nullptr;
    float heldDistance = 0.0f;
    for (const auto& ref : gc->zombies) {
        Zombie_AI* z = ref.get();
        if (!z || z->isDead() || !z->gameObject().activeInHierarchy()) continue;
        const engine::Vec3 d = z->transform().position() + engine::Vec3(0.0f, 0.8f, 0.0f) - eye;
        const float distance = glm::length(d);
        if (distance < 1e-3f || distance > habits_.sightRange) continue;
        const bool current = target_.get() == &z->gameObject();
        const engine::Vec3 dir = d / distance;
        const float side = degrees(std::atan2(glm::dot(dir, view.right()), glm::dot(dir, forward)));
        const float up = degrees(std::asin(std::clamp(glm::dot(dir, view.up()), -1.0f, 1.0f)));
        const bool onScreen = glm::dot(dir, forward) > 0.0f && std::abs(side) < halfH && std::abs(up) < halfV;
        if (current) {
            held = z;
            heldDistance = distance;
        }
        if (!onScreen) continue;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = z;
        }
    }
    if (held && (!best || bestDistance > heldDistance * 0.7f)) best = held;
    if (best && target_.get() != &best->gameObject()) {
        target_ = engine::Ref<engine::GameObject>(&best->gameObject());
        aimFrom_ = clock_ + random_.range(habits_.aimReaction[0], habits_.aimReaction[1]);
        // Where the eye settles: the body of a walker, the back of a crawler.
        const float height = best->isCrawling() ? random_.range(0.05f, 0.3f) : random_.range(1.1f, 1.6f);
        aimOffset_ = {random_.range(-0.08f, 0.08f), height, 0.0f};
    } else if (!best && target_.get()) {
        target_.reset();
        aimFrom_ = clock_ + random_.range(habits_.aimReaction[0], habits_.aimReaction[1]);
    }
    if (clock_ < aimFrom_) return;

    float wantYaw = player->startYAngle;
    float wantElevation = kRestElevation;
    if (engine::GameObject* t = target_.get()) {
        const engine::Transform& zt = t->transform();
        const engine::Vec3 point = zt.position() + zt.right() * aimOffset_.x + engine::Vec3(0.0f, aimOffset_.y, 0.0f);
        const engine::Vec3 d = point - eye;
        wantYaw = degrees(std::atan2(d.x, d.z));
        wantElevation = degrees(std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)));
    }
    wantYaw = player->startYAngle + std::clamp(engine::deltaAngle(player->startYAngle, wantYaw), -kYawWindow, kYawWindow);
    wantElevation = std::clamp(wantElevation, kLowestElevation, kHighestElevation);

    const engine::Vec3 e = player->transform().eulerAngles();
    const float yawError = engine::deltaAngle(e.y, wantYaw);
    const float elevationError = wantElevation + wrap180(e.x);
    if (std::abs(yawError) < habits_.steadyDegrees && std::abs(elevationError) < habits_.steadyDegrees) return;
    if (!fingerDown_) {
        if (!liftedThisFrame_) grip(app);
        return;
    }
    // The look turns 180 degrees per screen width and 90 per screen height of finger travel.
    const float sensitivity = player->mouseSensitivity > 0.0f ? player->mouseSensitivity : 1.0f;
    engine::Vec2 need{yawError * w / 180.0f / sensitivity, elevationError * h / 90.0f / sensitivity};
    const float step = speed_ * dt;
    if (glm::length(need) > step) need *= step / glm::length(need);
    const engine::Vec2 next = finger_ + need;
    // Out of screen to travel: lift the thumb and put it down again.
    if (next.x < w * 0.03f || next.x > w * 0.97f || next.y < h * 0.03f || next.y > h * 0.97f) {
        lift(app);
        return;
    }
    moveFinger(app, next);
}

}  // namespace app
