// The player's ride, step travel, auto-aim and drag look on a flat floor, without the game controller.
#include <gtest/gtest.h>

#include <cmath>

#include "content/horse_templates.h"
#include "engine/audio/audio_source.h"
#include "engine/core/app.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/physics/character_mover.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/camera.h"
#include "game_flow/game_controller.h"
#include "player/first_person_controller.h"
#include "player/horse.h"
#include "support/test_app.h"
#include "weapons/weapon_controller.h"
#include "zombies/zombie_ai.h"

namespace {

// Drives a FirstPersonController through queued touches, keys and mouse events, one frame at a
// time, and checks the angles, move direction, target and firing that result. The fixture builds
// the smallest scene that allows this: a floor, a spawn point, a player with mover, camera and
// weapon holder, and a GameController set to RUNNING. Input takes effect only when frames run, so
// a test queues first, advances the app, then reads the player's fields. Placing the player at the
// spawn point gives the common start: yaw 0, pitch 20 down and a corridor 5 units to either side.
constexpr float kDt = 1.0f / 60.0f;

class PlayerTest : public ::testing::Test {
protected:
    testing_support::TestApp t;
    FirstPersonController* player = nullptr;
    WeaponController* weapons = nullptr;
    engine::GameObject* spawn = nullptr;

    engine::Scene& scene() { return t.scene(); }
    engine::App& app() { return *t.app; }

    void SetUp() override {
        engine::GameObject& floor = scene().createObject("Floor");
        // The box is 1 thick and centred at y -0.5, so its top lies at y 0; along z it reaches
        // from -50 to 350, well past any ride in these tests.
        floor.transform().setPosition({0.0f, -0.5f, 150.0f});
        floor.addComponent<engine::BoxCollider>().setSize({200.0f, 1.0f, 400.0f});

        spawn = &scene().createObject("SpawnPoint");
        engine::GameObject& body = scene().createObject("Player");
        body.setTag("Player");
        body.addComponent<engine::CharacterMover>();
        body.addComponent<engine::AudioSource>();
        // The mover and audio source are added before the controller, so they are already on the
        // body when it is created.
        player = &body.addComponent<FirstPersonController>();
        player->horseTemplates = content::makeHorseTemplates();
        engine::GameObject& cam = scene().createObject("Main Camera", &body);
        cam.setTag("MainCamera");
        cam.transform().setLocalPosition({0.0f, 2.2f, 0.0f});
        cam.addComponent<engine::Camera>();
        weapons = &scene().createObject("WeaponHolder", &cam).addComponent<WeaponController>();
        player->weaponController = weapons;
        // The weapons fire only while a game runs.
        auto& gc = scene().createObject("GameController").addComponent<GameController>();
        gc.player = player;
        t.frames(1);
        // Set after the first frame, so the start-up work done in that frame cannot leave the game
        // in another state. The halt and the placement below follow that frame for the same
        // reason.
        gc.gameState = GameController::RUNNING;
        player->stopWalking();  // each test starts the walk itself
        player->setPlayerPosition(spawn);
        t.frames(3);  // settle on the floor
    }

    // The collider sits on a child, not on the root: centred 1.6 up and 3 tall, it spans 0.1 to
    // 3.1 above `p`. Aim therefore has to get from the part it meets to the Zombie_AI on the root.
    // The kinematic body keeps the zombie where it was put.
    Zombie_AI& zombieAt(engine::Vec3 p, const std::string& name = "Zombie") {
        engine::GameObject& z = scene().createObject(name);
        z.setLayer(6);
        z.transform().setPosition(p);
        auto& rb = z.addComponent<engine::RigidBody>();
        rb.setKinematic(true);
        engine::GameObject& part = scene().createObject("Spine", &z);
        part.setLayer(6);
        part.transform().setLocalPosition({0.0f, 1.6f, 0.0f});
        part.addComponent<engine::BoxCollider>().setSize({1.0f, 3.0f, 0.6f});
        return z.addComponent<Zombie_AI>();
    }

    // A finger that lands at `from` and moves to `to` over `frames` frames.
    void drag(engine::Vec2 from, engine::Vec2 to, int frames = 10) {
        app().input().queueTouch(1, engine::TouchPhase::Began, from);
        t.frames(1);
        for (int i = 1; i <= frames; ++i) {
            app().input().queueTouch(1, engine::TouchPhase::Moved, from + (to - from) * (float(i) / float(frames)));
            t.frames(1);
        }
    }
    // Ending the touch and running a frame frees finger 1, the id that every drag uses, for a
    // fresh start.
    void lift(engine::Vec2 at) {
        app().input().queueTouch(1, engine::TouchPhase::Ended, at);
        t.frames(1);
    }
    float yaw() { return player->transform().eulerAngles().y; }
    // Positive pitch looks down, while the controller's yAngle has the opposite sign: pitch 20
    // goes with yAngle -20.
    float pitch() { return player->transform().eulerAngles().x; }
};

TEST_F(PlayerTest, PlacementFacesTheRouteLookingDownAndSetsTheCorridor) {
    EXPECT_NEAR(pitch(), 20.0f, 1e-3f);
    EXPECT_NEAR(player->yAngle, -20.0f, 1e-3f);
    // The corridor's lower x bound is kept in walkBoundary.x and its upper x bound in
    // walkBoundary.z; with the spawn point at x 0 they are -5 and 5.
    EXPECT_FLOAT_EQ(player->walkBoundary.x, -5.0f);
    EXPECT_FLOAT_EQ(player->walkBoundary.z, 5.0f);
    ASSERT_NE(player->getHorse(), nullptr);
    EXPECT_LT(glm::length(player->getHorse()->transform().position() - player->transform().position()), 1e-4f);
}

TEST_F(PlayerTest, RaisedTimeScaleSlowsTheWalkAndTheHorse) {
    struct Case {
        float timeScale, multiplier;
    };
    // The pairs fit 2 - timeScale with a floor of 0.4: 1.5 gives 0.5, 1.6 reaches the floor at
    // 0.4, and 2.5 stays there. Scale 1 must leave the speed untouched.
    for (Case c : {Case{1.0f, 1.0f}, Case{1.5f, 0.5f}, Case{1.6f, 0.4f}, Case{2.5f, 0.4f}}) {
        SCOPED_TRACE(c.timeScale);
        player->setPlayerPosition(spawn);
        player->startWalking();
        app().time().timeScale = c.timeScale;
        t.frames(30);
        EXPECT_FLOAT_EQ(player->getHorse()->speedMultiplier(), c.multiplier);
        // Horizontal speed follows the view's pitch (20 degrees down) and the compensation.
        const float expected = player->m_WalkSpeed * std::cos(glm::radians(20.0f)) * c.multiplier;
        EXPECT_NEAR(std::hypot(player->m_MoveDir.x, player->m_MoveDir.z), expected, 1e-3f);
        // Both the walk and the time scale are put back, so the next case starts from rest at
        // normal speed.
        player->stopWalking();
        app().time().timeScale = 1.0f;
    }
}

// Forward speed is the horizontal share of the view direction: at 30 degrees down it is cos 30 =
// 0.866 of the walk speed.
TEST_F(PlayerTest, LookingFurtherDownSlowsTheWalk) {
    player->transform().setEulerAngles({30.0f, 0.0f, 0.0f});
    player->startWalking();
    t.frames(2);
    EXPECT_NEAR(std::hypot(player->m_MoveDir.x, player->m_MoveDir.z) / player->m_WalkSpeed, 0.866f, 2e-3f);
}

TEST_F(PlayerTest, CorridorSteersBackWhateverTheSidewaysInput) {
    const float h = 0.02f;
    player->startWalking();
    app().input().queueKey("A", true);  // pushing further out must not matter outside
    // x -7 lies 2 units beyond the lower bound of -5, so the steering back takes over from the
    // sideways key.
    player->transform().setPosition({-7.0f, player->transform().position().y, 10.0f});
    // A heading of 300 is 60 degrees away from the route's 0, which leaves plenty of turn to
    // measure over the next frames.
    player->getHorse()->transform().setEulerAngles({0.0f, 300.0f, 0.0f});
    t.frames(1);
    const float speed = player->m_WalkSpeed;
    // The push back towards the route is 0.02 * 5 = 0.1 of the walk speed. It points to positive x
    // although the held key asks for negative x.
    EXPECT_NEAR(player->m_MoveDir.x, h * 5.0f * speed, 1e-3f);
    // Along the route's forward; the held key only shortens the (normalised) forward input.
    EXPECT_NEAR(player->m_MoveDir.z, std::cos(glm::radians(20.0f)) * player->m_Input.y * speed, 1e-3f);
    // Outside the corridor the horse turns back towards the route.
    float before = std::abs(engine::deltaAngle(300.0f, 0.0f));
    t.frames(10);
    EXPECT_LT(std::abs(engine::deltaAngle(player->getHorse()->transform().eulerAngles().y, 0.0f)), before);

    // On the upper bound exactly the body is still inside: the sideways input steers.
    app().input().queueKey("A", false);
    player->transform().setPosition({5.0f, player->transform().position().y, 10.0f});
    t.frames(1);
    // With the key released the sideways input is 0, so x must be 0 as well; were the bound itself
    // counted as outside, the steering back would show here.
    EXPECT_NEAR(player->m_MoveDir.x, 0.0f, 1e-3f);
}

TEST_F(PlayerTest, StepTravelGlidesThenTurnsWithoutLookOrFire) {
    // A live zombie stands ahead so that there is something to shoot at, which gives the check
    // that nothing fired its meaning.
    zombieAt({0.0f, 0.0f, 30.0f});
    engine::GameObject& target = scene().createObject("StepTarget");
    target.transform().setPosition(player->transform().position() + engine::Vec3(0.0f, 0.0f, 10.0f));
    target.transform().setEulerAngles({10.0f, 90.0f, 0.0f});
    player->startLevelStep(&target);
    const float yawBefore = yaw();

    double start = app().time().time, arrived = -1.0;
    bool fired = false;
    app().input().queueTouch(1, engine::TouchPhase::Began, {640.0f, 360.0f});
    // Travel has two phases, a glide under processingStep and then a turn under
    // processingStepAngle, and the loop runs until both flags are clear. The cap of 300 frames
    // keeps a travel that never ends from hanging the test.
    for (int i = 0; i < 300 && (player->processingStep || player->processingStepAngle); ++i) {
        app().input().queueTouch(1, engine::TouchPhase::Moved, {640.0f + 5.0f * i, 360.0f});
        t.frames(1);
        fired = fired || weapons->firing();
        if (arrived < 0 && !player->processingStep) {
            arrived = app().time().time - start;
            EXPECT_NEAR(yaw(), yawBefore, 0.5f);  // the drag did nothing during the glide
        }
    }
    // The 10 units to the target are covered in about 0.6 s; the tolerance of 0.05 s is about
    // three frames.
    EXPECT_NEAR(arrived, 0.6, 0.05);
    EXPECT_FALSE(fired);
    ASSERT_FALSE(player->processingStepAngle);
    // Ends within 2 degrees, then snaps to the target's pitch and yaw.
    EXPECT_NEAR(yaw(), 90.0f, 1e-3f);
    EXPECT_NEAR(pitch(), 10.0f, 1e-3f);
    EXPECT_FALSE(player->stepTarget);
    EXPECT_TRUE(player->firstRun);
    // The yaw window is centred anew on the arrival heading, so later drags are limited around 90
    // and no longer around the old 0.
    EXPECT_NEAR(player->startYAngle, 90.0f, 1e-3f);
    EXPECT_NEAR(player->yAngle, -10.0f, 1e-3f);
}

// Yaw 0 is where angles wrap. From 350 the turn is 10 degrees up through 360, and from 10 it is 10
// degrees down; a plain difference of the two angles would see 350 in the first case and might
// never count as arrived. The target stands at the player's own position, so the turn is all that
// matters.
TEST_F(PlayerTest, StepTurnToYawZeroEndsFromEitherSide) {
    for (float from : {350.0f, 10.0f}) {
        SCOPED_TRACE(from);
        engine::GameObject& target = scene().createObject("StepTarget");
        target.transform().setPosition(player->transform().position());
        player->transform().setEulerAngles({0.0f, from, 0.0f});
        player->startLevelStep(&target);
        t.runFor(1.5);
        EXPECT_FALSE(player->processingStep);
        EXPECT_FALSE(player->processingStepAngle);
        EXPECT_NEAR(std::abs(engine::deltaAngle(yaw(), 0.0f)), 0.0f, 1e-3f);
    }
}

TEST_F(PlayerTest, AimFiresAtTheFirstLiveZombieAndRequeriesWhenItDies) {
    Zombie_AI& near = zombieAt({0.0f, 0.0f, 12.0f}, "Near");
    Zombie_AI& far = zombieAt({0.0f, 0.0f, 20.0f}, "Far");
    // Look straight ahead, through both.
    player->transform().setEulerAngles({0.0f, 0.0f, 0.0f});
    // With the nearer zombie dead the aim has to pass through it to the one at 20, instead of
    // stopping at the first body it meets.
    near.bDead = true;
    t.frames(1);
    // Zero makes the next target query due at once, so the test need not wait out the interval
    // between queries.
    player->targetUpdateTime = 0.0;
    t.frames(1);
    ASSERT_TRUE(player->target);
    EXPECT_EQ(player->target.get(), &far.gameObject());
    EXPECT_TRUE(weapons->firing());

    // The target dies: firing stops that frame, and the very next frame looks again.
    near.bDead = false;
    far.bDead = true;
    t.frames(1);
    EXPECT_FALSE(weapons->firing());
    // Losing the target takes one frame and finding the next takes another: this frame ends with
    // no target, and the one below picks the nearer zombie, alive again.
    EXPECT_FALSE(player->target);
    t.frames(1);
    EXPECT_EQ(player->target.get(), &near.gameObject());
    EXPECT_TRUE(weapons->firing());

}

// Each query without weapons logs once. Queries about 0.1 s apart give five or six in 0.55 s, and
// the range of 5 to 7 allows for where the frames fall.
TEST_F(PlayerTest, AimWithoutWeaponsLogsEachQuery) {
    engine::LogCapture log;
    player->weaponController = nullptr;
    t.runFor(0.55);
    int n = log.count("WeaponController has not been initialized.");
    EXPECT_GE(n, 5);
    EXPECT_LE(n, 7);
}

TEST_F(PlayerTest, DragTurnsWithinTheYawWindowAndElevationBand) {
    const float w = 1280.0f;
    // A full screen width of 1280 px is worth 180 degrees, so these 320 px ask for 320 * 180 /
    // 1280 = 45.
    drag({640.0f, 360.0f}, {640.0f + w / 4.0f, 360.0f});
    EXPECT_NEAR(player->xAngle, 25.0f, 1e-3f);  // 45 asked, the window allows 25
    EXPECT_NEAR(yaw(), 25.0f, 1e-3f);
    // Back past the limit: the view stays at it until the unclamped angle re-enters the window.
    app().input().queueTouch(1, engine::TouchPhase::Moved, {640.0f + w / 8.0f, 360.0f});  // 22.5
    t.frames(1);
    EXPECT_NEAR(player->xAngle, 22.5f, 1e-3f);
    lift({640.0f + w / 8.0f, 360.0f});

    drag({640.0f, 600.0f}, {640.0f, 0.0f});  // far down
    // The elevation band runs from -30, looking down, to 15, looking up. Both drags are long
    // enough to pass their limit, so the values read are the limits themselves.
    EXPECT_NEAR(player->yAngle, -30.0f, 1e-3f);
    EXPECT_NEAR(pitch(), 30.0f, 1e-3f);
    lift({640.0f, 0.0f});
    drag({640.0f, 0.0f}, {640.0f, 720.0f});  // far up
    EXPECT_NEAR(player->yAngle, 15.0f, 1e-3f);
}

// A drag is measured from where it began, yet an update that moves too little is not applied.
// Twenty steps of 0.4 px change nothing; one step of 1 px then brings in the whole 9 px at once, 9
// * 180 / 1280 = 1.27 degrees.
TEST_F(PlayerTest, SlowDragsMoveNothingUntilAFasterUpdate) {
    app().input().queueTouch(1, engine::TouchPhase::Began, {640.0f, 360.0f});
    t.frames(1);
    const float start = yaw();
    float x = 640.0f;
    for (int i = 0; i < 20; ++i) {
        x += 0.4f;
        app().input().queueTouch(1, engine::TouchPhase::Moved, {x, 360.0f});
        t.frames(1);
    }
    EXPECT_FLOAT_EQ(yaw(), start);
    x += 1.0f;  // 9 px since the start
    app().input().queueTouch(1, engine::TouchPhase::Moved, {x, 360.0f});
    t.frames(1);
    EXPECT_NEAR(player->xAngle, start + 9.0f * 180.0f / 1280.0f, 1e-3f);
}

// A pitch of -10 reads back as 350, so the elevation taken from it is about -350 instead of 10.
// The first drag then clamps it to the lower limit of -30, which leaves the view looking down.
TEST_F(PlayerTest, PitchAboveTheHorizonIsReReadNear360AndClampedDown) {
    player->transform().setEulerAngles({-10.0f, 0.0f, 0.0f});
    player->resetTransformAngles();
    drag({640.0f, 360.0f}, {650.0f, 360.0f}, 1);
    EXPECT_NEAR(player->yAngle, -30.0f, 1e-3f);
}

TEST_F(PlayerTest, NoLookWhenDeadOrTravelling) {
    player->bDead = true;
    // On a live player these 260 px would ask for about 36 degrees and turn the view to its limit
    // of 25; a dead one keeps the yaw of 0 and pitch of 20 from its placement.
    drag({640.0f, 360.0f}, {900.0f, 500.0f});
    EXPECT_NEAR(yaw(), 0.0f, 1e-3f);
    EXPECT_NEAR(pitch(), 20.0f, 1e-3f);
}

TEST_F(PlayerTest, MouseWithEitherButtonDragsToo) {
    for (int button : {0, 1}) {
        SCOPED_TRACE(button);
        // Placement and the re-read angles undo the previous button's turn, so both passes start
        // at yaw 0 and expect the same 64 * 180 / 1280 = 9 degrees.
        player->setPlayerPosition(spawn);
        player->resetTransformAngles();
        app().input().queueMouseButton(button, true, {640.0f, 360.0f});
        t.frames(1);
        app().input().queueMouseMove({640.0f + 64.0f, 360.0f});
        t.frames(1);
        EXPECT_NEAR(player->xAngle, 9.0f, 1e-3f);
        app().input().queueMouseButton(button, false, {704.0f, 360.0f});
        t.frames(1);
    }
}

// The push uses the mover's actual velocity, so a crate met head-on (which stops the ride) barely moves;
// one grazed while sliding past is shoved aside.
TEST_F(PlayerTest, GrazingALooseBodyPushesItButNotAKinematicOne) {
    // Each crate is 1 wide and centred at x 0.9, so its near side is at x 0.4: the rider going
    // straight along x 0 brushes it instead of meeting it head-on.
    auto box = [&](float x, bool kinematic) -> engine::RigidBody& {
        engine::GameObject& o = scene().createObject("Crate");
        o.transform().setPosition({x, 0.5f, 2.0f});
        o.addComponent<engine::BoxCollider>().setSize({1.0f, 1.0f, 1.0f});
        auto& rb = o.addComponent<engine::RigidBody>();
        rb.setMass(1.0f);
        rb.setKinematic(kinematic);
        return rb;
    };
    engine::RigidBody& loose = box(0.9f, false);
    player->transform().setEulerAngles({0.0f, 0.0f, 0.0f});
    player->startWalking();
    t.runFor(1.5);
    EXPECT_GT(glm::length(loose.gameObject().transform().position() - engine::Vec3(0.9f, 0.5f, 2.0f)), 0.02f);

    player->stopWalking();
    // The first crate is switched off so that the second, built in the same place, is the only one
    // met.
    loose.gameObject().setActive(false);
    engine::RigidBody& fixed = box(0.9f, true);
    player->setPlayerPosition(spawn);
    // Placement tilts the view 20 degrees down again, so it is levelled once more to give both
    // runs the same ride.
    player->transform().setEulerAngles({0.0f, 0.0f, 0.0f});
    player->startWalking();
    t.runFor(1.5);
    EXPECT_NEAR(fixed.gameObject().transform().position().z, 2.0f, 1e-4f);
    EXPECT_NEAR(fixed.gameObject().transform().position().x, 0.9f, 1e-4f);
}

TEST_F(PlayerTest, HeadBobFollowsTheCurveAndStaysNearTheRestPosition) {
    CurveControlledBob bob;
    engine::GameObject& cam = *player->cameraObject();
    bob.Setup(cam, 5.0f);
    const engine::Vec3 rest = cam.transform().localPosition();
    // At speed 0 the bob has not advanced along its curve, so the camera's rest position comes
    // back unchanged.
    EXPECT_LT(glm::length(bob.DoHeadBob(0.0f, 0.02f) - rest), 1e-5f);
    float highest = rest.y, lowest = rest.y;
    // 500 steps of 0.02 s are 10 s of bobbing, long enough for the height to come within 0.01 of
    // its range both above and below rest.
    for (int i = 0; i < 500; ++i) {
        engine::Vec3 p = bob.DoHeadBob(4.0f, 0.02f);
        highest = std::max(highest, p.y);
        lowest = std::min(lowest, p.y);
        EXPECT_LE(std::abs(p.x - rest.x), bob.HorizontalBobRange + 1e-4f);
    }
    EXPECT_NEAR(highest - rest.y, bob.VerticalBobRange, 0.01f);
    EXPECT_NEAR(rest.y - lowest, bob.VerticalBobRange, 0.01f);
}

TEST_F(PlayerTest, TwoFootstepClipsAlternate) {
    player->m_FootstepSounds = {"hoof_1", "hoof_2"};
    player->m_StepInterval = 0.5f;
    player->startWalking();
    auto* source = player->getComponent<engine::AudioSource>();
    std::vector<std::string> heard;
    for (int i = 0; i < 600 && heard.size() < 6; ++i) {
        int before = source->oneShotsPlayed();
        t.frames(1);
        // The clip is read in the frame where the one-shot count changes, which ties each name to
        // the footstep just played.
        if (source->oneShotsPlayed() != before) heard.push_back(source->clip);
    }
    // Without at least four steps the comparison below could pass on an almost empty list. With
    // two clips, no immediate repeat means strict alternation.
    ASSERT_GE(heard.size(), 4u);
    for (size_t i = 1; i < heard.size(); ++i) EXPECT_NE(heard[i], heard[i - 1]);
}

}  // namespace
