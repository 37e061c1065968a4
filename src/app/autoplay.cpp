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
#include "weapons/weapon.h"
#include "weapons/weapon_controller.h"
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
        limbTaken_ = false;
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

int AutoPlayer::chooseTarget(const std::vector<Sighting>& seen, const Habits& habits) {
    int nearest = -1, held = -1, inLine = -1;
    for (size_t i = 0; i < seen.size(); ++i) {
        const Sighting& s = seen[i];
        if (s.distance > habits.sightRange) continue;
        if (s.held) held = static_cast<int>(i);
        if (s.underView && (inLine < 0 || s.distance < seen[static_cast<size_t>(inLine)].distance))
            inLine = static_cast<int>(i);
        if (s.onScreen && (nearest < 0 || s.distance < seen[static_cast<size_t>(nearest)].distance))
            nearest = static_cast<int>(i);
    }
    auto distanceOf = [&](int i) { return seen[static_cast<size_t>(i)].distance; };
    if (inLine >= 0 && held >= 0 && distanceOf(inLine) < distanceOf(held)) return inLine;
    if (held >= 0 && (nearest < 0 || seen[static_cast<size_t>(nearest)].distance >
                                         seen[static_cast<size_t>(held)].distance * habits.switchShare))
        return held;
    return nearest;
}

float AutoPlayer::gunRise(float distance) {
    // Where a player learns the shots land over the first few levels: a little low close in, then
    // rising with the launch and flattening as the bullet drops.
    static constexpr float kAt[][2] = {{0.0f, -0.1f}, {5.0f, 0.0f},   {10.0f, 0.16f}, {15.0f, 0.3f},
                                       {20.0f, 0.42f}, {25.0f, 0.5f}, {30.0f, 0.58f}, {40.0f, 0.7f}};
    constexpr size_t n = sizeof(kAt) / sizeof(kAt[0]);
    if (distance <= kAt[0][0]) return kAt[0][1];
    for (size_t i = 1; i < n; ++i)
        if (distance <= kAt[i][0])
            return kAt[i - 1][1] +
                   (kAt[i][1] - kAt[i - 1][1]) * (distance - kAt[i - 1][0]) / (kAt[i][0] - kAt[i - 1][0]);
    return kAt[n - 1][1];
}

engine::Vec3 AutoPlayer::aimPoint(const Zombie_AI& zombie, engine::Vec3 eye, float distance, Mark mark,
                                  float gunSide, const Habits& habits) {
    const engine::Vec3 feet = zombie.transform().position();
    // The parts as the model carries them (a crawler's head is down by the ground).
    engine::Vec3 head = feet + engine::Vec3(0.0f, 1.92f, 0.0f);
    const engine::GameObject* headPart = zombie.getHead();
    if (headPart && headPart->activeSelf())
        head = headPart->transform().position() + headPart->transform().up() * 0.17f;
    if (distance > habits.fireRange) return head + engine::Vec3(0.0f, 0.6f, 0.0f);

    engine::Vec3 want = head;
    float slack = 0.1f;  // how far off the mark the drift may put the eye before the view misses the body
    const engine::GameObject* parts = headPart ? headPart->parent() : nullptr;
    if (mark == Mark::Body) {
        const engine::GameObject* torso = zombie.torso.get();
        want = torso && torso->activeSelf() ? torso->transform().position() + torso->transform().up() * 0.34f
                                            : feet + engine::Vec3(0.0f, 1.4f, 0.0f);
        slack = 0.15f;
    } else if (mark == Mark::Arm && distance <= habits.limbRange) {
        // The arm on the side the shots drift from: a zombie facing the rider holds its left arm on the
        // rider's right. The drift then carries the shots out of the body onto the arm, never off it.
        const engine::GameObject* arm = parts ? parts->child(gunSide >= 0.0f ? "ForeArmL" : "ForeArmR") : nullptr;
        if (arm && arm->activeSelf()) {
            // The top of the elbow: seen from the saddle the hand covers the arm's end, and a round on
            // either side of the joint takes the arm.
            want = arm->transform().position() + arm->transform().up() * 0.05f;
            slack = 0.3f;
        }
    } else if (mark == Mark::Leg && distance <= habits.limbRange && !zombie.isCrawling()) {
        const engine::GameObject* leg = parts ? parts->child(gunSide >= 0.0f ? "LegL" : "LegR") : nullptr;
        if (leg && leg->activeSelf()) {
            want = leg->transform().position() - leg->transform().up() * 0.26f;
            slack = 0.12f;
        }
    }
    const engine::Vec3 flat{want.x - eye.x, 0.0f, want.z - eye.z};
    const float along = glm::length(flat);
    want.y -= gunRise(along);
    // The shots leave from the gun's side and cross the line of sight about 25 units out; a player
    // allows for about half of it.
    if (along > 1e-3f) {
        const engine::Vec3 right{flat.z / along, 0.0f, -flat.x / along};
        want -= right * std::clamp(0.5f * gunSide * std::max(0.0f, 1.0f - along / 25.0f), -slack, slack);
    }
    // The eye stays on the body: below its feet the view meets the ground and the gun holds fire.
    want.y = std::max(want.y, feet.y + 0.1f);
    return want;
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

    // The nearest live zombie in sight, from the rider's body, where the distance rules measure from.
    const engine::Vec3 body = player->transform().position();
    std::vector<Sighting> seen;
    std::vector<Zombie_AI*> who;
    for (const auto& ref : gc->zombies) {
        Zombie_AI* z = ref.get();
        if (!z || z->isDead() || !z->gameObject().activeInHierarchy()) continue;
        const engine::Vec3 d = z->transform().position() + engine::Vec3(0.0f, 0.8f, 0.0f) - eye;
        const float distance = glm::length(z->transform().position() - body);
        if (glm::length(d) < 1e-3f) continue;
        const engine::Vec3 dir = glm::normalize(d);
        const float side = degrees(std::atan2(glm::dot(dir, view.right()), glm::dot(dir, forward)));
        const float up = degrees(std::asin(std::clamp(glm::dot(dir, view.up()), -1.0f, 1.0f)));
        Sighting s;
        s.distance = distance;
        s.onScreen = glm::dot(dir, forward) > 0.0f && std::abs(side) < halfH && std::abs(up) < halfV;
        s.held = target_.get() == &z->gameObject();
        s.underView = player->target.get() == &z->gameObject();
        seen.push_back(s);
        who.push_back(z);
    }
    // One standing between the eye and the held zombie takes the rounds meant for it, in whatever part
    // the line crosses: it counts as in the line of fire before the first round goes.
    for (size_t held = 0; held < seen.size(); ++held) {
        if (!seen[held].held) continue;
        const engine::Vec3 to = glm::normalize(who[held]->transform().position() - eye);
        for (size_t i = 0; i < seen.size(); ++i) {
            if (i == held || seen[i].distance >= seen[held].distance) continue;
            const engine::Vec3 other = glm::normalize(who[i]->transform().position() - eye);
            const float apart =
                degrees(std::atan2(std::abs(to.x * other.z - to.z * other.x), to.x * other.x + to.z * other.z));
            if (apart < habits_.lineDegrees) seen[i].underView = true;
        }
    }
    const int pick = chooseTarget(seen, habits_);
    // The gun in hand: the shots start from its muzzles (a pair alternates between both).
    float gunSide = 0.0f;
    if (Weapon* gun = player->weaponController ? player->weaponController->currentWeapon() : nullptr) {
        int muzzles = 0;
        for (engine::GameObject* m : {gun->muzzle.get(), gun->muzzleLeft.get()})
            if (m) {
                gunSide += glm::dot(m->transform().position() - eye, view.right());
                ++muzzles;
            }
        if (muzzles) gunSide /= static_cast<float>(muzzles);
    }
    Zombie_AI* best = pick >= 0 ? who[static_cast<size_t>(pick)] : nullptr;
    if (best && target_.get() != &best->gameObject()) {
        target_ = engine::Ref<engine::GameObject>(&best->gameObject());
        aimFrom_ = clock_ + random_.range(habits_.aimReaction[0], habits_.aimReaction[1]);
        aimOffset_ = {random_.range(-0.04f, 0.04f), random_.range(-0.04f, 0.04f), 0.0f};
        mark_ = limbTaken_ ? Mark::Arm : Mark::Leg;
        silentSince_ = -1.0;
        limbShooting_ = 0.0f;
    } else if (!best && target_.get()) {
        target_.reset();
        aimFrom_ = clock_ + random_.range(habits_.aimReaction[0], habits_.aimReaction[1]);
    }
    // Until it has seen a limb come off in this level it goes for a leg, longer and from farther.
    if (best && !limbTaken_) {
        const engine::GameObject* head = best->getHead();
        const engine::GameObject* parts = head ? head->parent() : nullptr;
        for (const char* name : {"ForeArmL", "ForeArmR", "ArmL", "ArmR", "LegL", "LegR", "KneeL", "KneeR"}) {
            const engine::GameObject* part = parts ? parts->child(name) : nullptr;
            if (part && !part->activeSelf()) limbTaken_ = true;
        }
    }
    Habits now = habits_;
    if (!limbTaken_) {
        now.limbRange = habits_.firstLimbRange;
        now.limbPatience = habits_.firstLimbPatience;
    }
    if (clock_ < aimFrom_) return;

    float wantYaw = player->startYAngle;
    float wantElevation = kRestElevation;
    const float bestDistance = best ? seen[static_cast<size_t>(pick)].distance : 0.0f;
    if (best) {
        const engine::Vec3 point = aimPoint(*best, eye, seen[static_cast<size_t>(pick)].distance, mark_, gunSide, now) +
                                   best->transform().right() * aimOffset_.x + engine::Vec3(0.0f, aimOffset_.y, 0.0f);
        const engine::Vec3 d = point - eye;
        wantYaw = degrees(std::atan2(d.x, d.z));
        wantElevation = degrees(std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)));
    }
    wantYaw = player->startYAngle + std::clamp(engine::deltaAngle(player->startYAngle, wantYaw), -kYawWindow, kYawWindow);
    wantElevation = std::clamp(wantElevation, kLowestElevation, kHighestElevation);

    const engine::Vec3 e = player->transform().eulerAngles();
    const float yawError = engine::deltaAngle(e.y, wantYaw);
    const float elevationError = wantElevation + wrap180(e.x);
    // A limb that the shots keep missing is given up for the head.
    if (best && (mark_ == Mark::Arm || mark_ == Mark::Leg) && bestDistance <= now.limbRange && player->target) {
        limbShooting_ += dt;
        if (limbShooting_ > now.limbPatience) mark_ = Mark::Head;
    }
    if (std::abs(yawError) < habits_.steadyDegrees && std::abs(elevationError) < habits_.steadyDegrees) {
        // On the mark and the gun stays silent (the view slips past an arm or a head): the body then.
        if (best && bestDistance <= habits_.fireRange && !player->target) {
            if (silentSince_ < 0.0) silentSince_ = clock_;
            if (clock_ - silentSince_ > habits_.silentPatience)
                mark_ = mark_ == Mark::Arm || mark_ == Mark::Leg ? Mark::Head : Mark::Body;
            if (clock_ - silentSince_ > habits_.silentPatience) silentSince_ = -1.0;
        } else {
            silentSince_ = -1.0;
        }
        return;
    }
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
