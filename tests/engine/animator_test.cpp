// The animation state machine and the blend-shape weights, on small rigs built in code.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/anim/morph.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "support/test_app.h"

namespace {

using engine::Animator;
using engine::AnimatorCondition;
using engine::AnimatorState;
using engine::AnimatorTransition;
using engine::GameObject;
using engine::KeyedClip;
using engine::KeyedTrack;
using engine::KeyInterpolation;
using engine::Quat;
using engine::Vec3;

// Turning about a single axis makes the angle between two keys grow in step with the blend factor,
// which lets the tests compare yaw with x directly.
Quat yawQ(float degrees) { return engine::angleAxis(degrees, Vec3(0.0f, 1.0f, 0.0f)); }

// A clip that moves "Arm" along x from `from` to `to` over `length` seconds and turns it by as many degrees.
KeyedClip slide(std::string name, float from, float to, float length, bool loop = true,
                KeyInterpolation mode = KeyInterpolation::Linear) {
    // The same two numbers serve as x positions and as degrees, so slide(name, 0, 10, 1) has x 2.5
    // and yaw 2.5 after a quarter second. The last list, the scale keys, stays empty, which is
    // what lets tests check that an unkeyed channel is left at its rest value.
    KeyedTrack arm{"Arm", {{0.0f, Vec3(from, 0.0f, 0.0f)}, {length, Vec3(to, 0.0f, 0.0f)}},
                   {{0.0f, yawQ(from)}, {length, yawQ(to)}}, {}};
    return {std::move(name), length, loop, mode, {arm}};
}

// A still pose of "Arm" at x, turned by x degrees.
KeyedClip hold(std::string name, float x, float length) { return slide(std::move(name), x, x, length); }

// Lines of lower levels do not count. The "has no keys" message is one of those: tests find it
// with containsPart while this count stays unchanged.
size_t errorLines(const engine::LogCapture& log) {
    size_t n = 0;
    for (const engine::LogLine& l : log.lines()) n += l.level == engine::LogLevel::Error;
    return n;
}

// The animator sits on the rig and finds its targets by path below it, so a track named "Arm"
// moves the child made in SetUp. No state is added here; each test brings its own.
class AnimatorTest : public ::testing::Test {
protected:
    testing_support::TestApp t;
    GameObject* rig = nullptr;
    GameObject* arm = nullptr;
    Animator* anim = nullptr;

    void SetUp() override {
        rig = &t.scene().createObject("Rig");
        arm = &t.scene().createObject("Arm", rig);
        arm->transform().setLocalScale(Vec3(2.0f));  // not keyed: must stay
        anim = &rig->addComponent<Animator>();
    }
    float armX() const { return arm->transform().localPosition().x; }
    // Euler angles may come back as 350 for a turn of -10 degrees; deltaAngle brings them to the
    // signed short way round, so the value can be compared with armX().
    float armYaw() const { return engine::deltaAngle(0.0f, arm->transform().localEulerAngles().y); }
    // Advances game time in frames of `dt`.
    void run(float seconds, float dt = 0.01f) {
        // Rounding, not truncation, gives the frame count, because a float quotient such as 0.3 /
        // 0.01 may fall just under the whole number and lose a frame. 0.25 s at the default step
        // is 25 frames.
        for (int i = 0, n = static_cast<int>(std::lround(seconds / dt)); i < n; ++i) t.frames(1, dt);
    }
};

TEST_F(AnimatorTest, SamplesKeysLinearlyOrSmoothlyLoopingOrHoldingTheLastKey) {
    struct Case {
        const char* what;
        KeyInterpolation mode;
        bool loop;
        float at;
        float x;
    };
    // The smooth curve is f * f * (3 - 2f). At f = 0.25 that is 0.0625 * 2.5 = 0.15625, so x is
    // 1.5625 where the linear clip has 2.5.
    const float smoothQuarter = 10.0f * (0.25f * 0.25f * (3.0f - 2.0f * 0.25f));
    const Case cases[] = {
        {"linear a quarter in", KeyInterpolation::Linear, true, 0.25f, 2.5f},
        {"smooth eases out of the first key", KeyInterpolation::Smooth, true, 0.25f, smoothQuarter},
        {"a loop starts over", KeyInterpolation::Linear, true, 1.25f, 2.5f},
        {"a single shot holds its last key", KeyInterpolation::Linear, false, 1.25f, 10.0f},
        {"long after its end too", KeyInterpolation::Linear, false, 4.0f, 10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Adding "Move" again replaces the state of the previous case, and play() then starts it
        // from zero, so the cases do not build on each other's time.
        anim->addState({"Move", slide("MoveClip", 0.0f, 10.0f, 1.0f, c.loop, c.mode), 1.0f, ""});
        anim->play("Move");
        run(c.at, 0.05f);
        EXPECT_NEAR(armX(), c.x, 1e-3f);
        EXPECT_NEAR(armYaw(), c.x, 1e-2f);  // the rotation channel follows the same curve
        EXPECT_EQ(arm->transform().localScale(), Vec3(2.0f));
    }
}

// Fade lengths are fractions of the length of the state being left, not seconds. The clips are
// still poses, so any movement of the arm comes from the blend alone.
TEST_F(AnimatorTest, CrossFadeBlendsPosesAndEndsInTheTargetState) {
    anim->addState({"Stand", hold("StandClip", 0.0f, 1.0f), 1.0f, ""});
    anim->addState({"Lean", hold("LeanClip", 10.0f, 2.0f), 1.0f, ""});
    anim->addState({"Duck", hold("DuckClip", -10.0f, 1.0f), 1.0f, ""});
    t.frames(1);
    EXPECT_EQ(anim->currentClipName(), "StandClip");  // the first state is where it starts

    anim->crossFade("Lean", 0.5f);  // half of Stand's one second
    run(0.25f);
    // A quarter second into a fade of half a second the weight is 0.5, halfway between 0 and 10.
    // Until the fade ends the state being left is still the current one, and the target is
    // reported as the next.
    EXPECT_NEAR(armX(), 5.0f, 1e-3f);
    EXPECT_NEAR(armYaw(), 5.0f, 1e-2f);
    EXPECT_TRUE(anim->isInTransition());
    EXPECT_EQ(anim->currentClipName(), "StandClip");
    EXPECT_EQ(anim->nextStateName(), "Lean");

    // 0.55 s in all, just past the end of the fade.
    run(0.3f);
    EXPECT_NEAR(armX(), 10.0f, 1e-4f);
    EXPECT_FALSE(anim->isInTransition());
    EXPECT_EQ(anim->currentStateName(), "Lean");
    EXPECT_EQ(anim->currentClipName(), "LeanClip");
    EXPECT_NEAR(anim->normalizedTime(), 0.55f / 2.0f, 1e-3f);  // Lean has run since the fade began

    // Fading again halfway through a fade starts from the pose reached, not from either state.
    anim->crossFade("Stand", 0.5f);  // one second of Lean's two
    // Half of a one second fade from x = 10 towards 0 leaves the arm at 5, the pose the next fade
    // has to start from.
    run(0.5f);
    EXPECT_NEAR(armX(), 5.0f, 1e-3f);
    // Lean is still the current state here because the fade to Stand has not finished, so a
    // duration of 1.0 is measured against Lean's two seconds.
    anim->crossFade("Duck", 1.0f);  // two seconds of Lean's
    run(1.0f);
    // One of two seconds has passed, so the arm is halfway from 5 to -10, at -2.5. Starting from
    // Lean's pose would give 0 and from Stand's -5.
    EXPECT_NEAR(armX(), 5.0f + (-10.0f - 5.0f) * 0.5f, 1e-3f);
    run(1.05f);
    EXPECT_EQ(anim->currentStateName(), "Duck");
    EXPECT_NEAR(armX(), -10.0f, 1e-4f);
}

TEST_F(AnimatorTest, PlaySwitchesAtOnceAndRestartsTheState) {
    anim->addState({"Stand", hold("StandClip", 0.0f, 1.0f), 1.0f, ""});
    anim->addState({"Lean", slide("LeanClip", 10.0f, 20.0f, 2.0f), 1.0f, ""});
    t.frames(1);
    // The fade would last 0.9 s, so the play() after 0.2 s interrupts it well before its end.
    anim->crossFade("Lean", 0.9f);
    run(0.2f);
    ASSERT_TRUE(anim->isInTransition());
    // play() takes effect within the call: the queries below see the new state and no fade
    // although no frame has run in between.
    anim->play("Stand");
    EXPECT_FALSE(anim->isInTransition());
    EXPECT_EQ(anim->currentClipName(), "StandClip");
    anim->play("Lean");
    EXPECT_EQ(anim->currentClipName(), "LeanClip");
    EXPECT_FLOAT_EQ(anim->normalizedTime(), 0.0f);
    // 0.1 s is a twentieth of Lean's two seconds, and a twentieth of the way from 10 to 20 is
    // 10.5. Any remaining share of Stand would pull the arm towards 0.
    t.frames(1, 0.1f);
    EXPECT_NEAR(armX(), 10.5f, 1e-3f);  // Lean alone, from its start: nothing of Stand is left
}

TEST_F(AnimatorTest, TransitionsFireWhenTheirConditionsHold) {
    struct Case {
        const char* what;
        AnimatorCondition condition;
        std::function<void(Animator&)> notYet, now;
    };
    // The float cases hold the parameter exactly at the threshold first, so greater and less must
    // both be strict: 0.5 fires neither, 0.6 and 0.4 do.
    const Case cases[] = {
        {"bool", AnimatorCondition::isTrue("Go"), [](Animator& a) { a.setBool("Go", false); },
         [](Animator& a) { a.setBool("Go", true); }},
        {"bool false", AnimatorCondition::isFalse("Go"), [](Animator& a) { a.setBool("Go", true); },
         [](Animator& a) { a.setBool("Go", false); }},
        {"int equals", AnimatorCondition::equals("Pick", 3), [](Animator& a) { a.setInteger("Pick", 2); },
         [](Animator& a) { a.setInteger("Pick", 3); }},
        {"float greater", AnimatorCondition::greater("Speed", 0.5f), [](Animator& a) { a.setFloat("Speed", 0.5f); },
         [](Animator& a) { a.setFloat("Speed", 0.6f); }},
        {"float less", AnimatorCondition::less("Speed", 0.5f), [](Animator& a) { a.setFloat("Speed", 0.5f); },
         [](Animator& a) { a.setFloat("Speed", 0.4f); }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has its own rig, so parameters and transitions of one cannot trigger another.
        // The arm is created too, because the clips have a track for it.
        GameObject& other = t.scene().createObject("Rig" + std::to_string(n++));
        t.scene().createObject("Arm", &other);
        Animator& a = other.addComponent<Animator>();
        a.addBool("Go", true);
        a.addInteger("Pick", 0);
        a.addFloat("Speed", 1.0f);
        a.addState({"From", hold("FromClip", 0.0f, 1.0f), 1.0f, ""});
        a.addState({"To", hold("ToClip", 1.0f, 1.0f), 1.0f, ""});
        a.addTransition({"From", "To", {c.condition}, false, 1.0f, 0.0f});
        // This must come before the first frame: with Go true and Speed 1.0 as added, the "bool"
        // and "float greater" transitions would otherwise fire at once.
        c.notYet(a);
        t.frames(5);
        EXPECT_EQ(a.currentStateName(), "From");
        c.now(a);
        // One frame is enough because the transition has no exit time to wait for and a fade of
        // zero length.
        t.frames(1);
        EXPECT_EQ(a.currentStateName(), "To");
    }
}

TEST_F(AnimatorTest, ExitTimeAndAnyStateTransitions) {
    anim->addBool("Down", false);
    anim->addState({"Wave", hold("WaveClip", 0.0f, 1.0f), 1.0f, ""});
    anim->addState({"Rest", hold("RestClip", 1.0f, 1.0f), 1.0f, ""});
    anim->addState({"Fall", hold("FallClip", 2.0f, 1.0f), 1.0f, ""});
    // With no conditions, the exit time alone decides: the state is left once half of its one
    // second has played. The checks at 0.45 s and 0.55 s lie on either side of that point.
    anim->addTransition({"Wave", "Rest", {}, true, 0.5f, 0.0f});
    // An empty source name makes the transition apply from whatever state is current, here Rest.
    anim->addTransition({"", "Fall", {AnimatorCondition::isTrue("Down")}, false, 1.0f, 0.0f});
    run(0.45f);
    EXPECT_EQ(anim->currentStateName(), "Wave");
    run(0.1f);
    EXPECT_EQ(anim->currentStateName(), "Rest");

    anim->setBool("Down", true);
    t.frames(1, 0.1f);
    EXPECT_EQ(anim->currentStateName(), "Fall");
    // Still true: the state is not entered again every frame.
    run(0.5f);
    EXPECT_EQ(anim->currentStateName(), "Fall");
    // The 0.1 s frame that entered Fall adds nothing to its time, so the half second run since
    // then gives 0.5. Entering it again each frame would keep this near zero.
    EXPECT_NEAR(anim->normalizedTime(), 0.5f, 1e-3f);
}

TEST_F(AnimatorTest, SpeedParameterScalesOnlyTheStatesThatUseIt) {
    anim->addFloat("SpeedMultiplier", 1.0f);
    anim->addState({"Walk", hold("WalkClip", 0.0f, 2.0f), 1.0f, "SpeedMultiplier"});
    anim->addState({"Idle", hold("IdleClip", 0.0f, 2.0f), 1.0f, ""});
    struct Case {
        const char* state;
        float multiplier;
        float normalizedAfterOneSecond;
    };
    // The clips last two seconds, so one second at full speed is 0.5 of the clip, and at
    // multiplier 0.4 it is 0.2. Idle names no speed parameter and reaches 0.5 even with the
    // multiplier at 0.5.
    for (Case c : {Case{"Walk", 1.0f, 0.5f}, Case{"Walk", 0.5f, 0.25f}, Case{"Walk", 0.4f, 0.2f},
                   Case{"Idle", 0.5f, 0.5f}}) {
        SCOPED_TRACE(std::string(c.state) + " at " + std::to_string(c.multiplier));
        anim->setFloat("SpeedMultiplier", c.multiplier);
        // Playing restarts the state even if it is already current, so each case measures its
        // second from zero.
        anim->play(c.state);
        run(1.0f);
        EXPECT_NEAR(anim->normalizedTime(), c.normalizedAfterOneSecond, 1e-3f);
    }
}

TEST_F(AnimatorTest, BadNamesAndValuesLogOneLineAndChangeNothing) {
    anim->addBool("Walk", true);
    anim->addFloat("Speed", 0.7f);
    anim->addState({"Stand", hold("StandClip", 3.0f, 1.0f), 1.0f, ""});
    t.frames(1);
    struct Case {
        const char* what;
        std::function<void(Animator&)> call;
    };
    // Each case uses a different name or mistake, so each has a complaint of its own to make the
    // first time.
    const Case cases[] = {
        {"play an unknown state", [](Animator& a) { a.play("Gallop"); }},
        {"fade to an unknown state", [](Animator& a) { a.crossFade("Trot", 0.2f); }},
        {"set an unknown bool", [](Animator& a) { a.setBool("Run", true); }},
        {"set a bool as an int", [](Animator& a) { a.setInteger("Walk", 0); }},
        {"read an unknown float", [](Animator& a) { EXPECT_EQ(a.getFloat("Nope"), 0.0f); }},
        {"set a float to NaN", [](Animator& a) { a.setFloat("Speed", std::numeric_limits<float>::quiet_NaN()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh capture for each case counts only that case's lines. The call is made twice and
        // must still log one error, so code repeating a mistake every frame does not flood the
        // log.
        engine::LogCapture log;
        c.call(*anim);
        c.call(*anim);
        t.frames(1);
        EXPECT_EQ(errorLines(log), 1u);
        EXPECT_EQ(anim->currentStateName(), "Stand");
        EXPECT_FALSE(anim->isInTransition());
        EXPECT_TRUE(anim->getBool("Walk"));
        EXPECT_FLOAT_EQ(anim->getFloat("Speed"), 0.7f);
        EXPECT_NEAR(armX(), 3.0f, 1e-5f);
    }
}

TEST_F(AnimatorTest, EmptyClipsAndMissingObjectsAreLoggedAndSkipped) {
    engine::LogCapture log;
    KeyedClip broken = slide("ReachClip", 0.0f, 10.0f, 1.0f);
    // The second track names an object the rig lacks, while the first is sound; a bad track must
    // not cost the clip its good ones.
    broken.tracks.push_back({"Arm/Missing", {{0.0f, Vec3(1.0f)}}, {}, {}});
    anim->addState({"Reach", broken, 1.0f, ""});
    anim->addState({"Nothing", KeyedClip{"NothingClip", 0.0f, true, KeyInterpolation::Linear, {}}, 1.0f, ""});
    // Checked before any frame has run: a clip without keys is reported when its state is added,
    // whereas the missing object is reported once the animator has looked for it.
    EXPECT_TRUE(log.containsPart("\"NothingClip\""));
    run(0.5f);
    EXPECT_NEAR(armX(), 5.0f, 1e-3f);  // the track that has its object still plays
    // Fifty frames have played the clip, yet the missing object is logged once. The empty clip's
    // message is not at error level and does not count.
    EXPECT_EQ(errorLines(log), 1u);
    EXPECT_TRUE(log.containsPart("Arm/Missing"));

    anim->play("Nothing");
    run(0.2f);
    // A clip of zero length cannot be divided into a fraction, so it reports itself as fully
    // played, even though it is marked as looping.
    EXPECT_FLOAT_EQ(anim->normalizedTime(), 1.0f);
    EXPECT_EQ(anim->currentStateName(), "Nothing");
}

TEST_F(AnimatorTest, APreparedClipIsSharedAsItIsAndPlaysAsTheSameClipGivenWhole) {
    // Keys out of order and no length: prepared, they are sorted and the clip lasts to its last key.
    KeyedClip unsorted = slide("MoveClip", 0.0f, 10.0f, 1.0f);
    // With the later key first and the length cleared, preparing has to put the keys back in order
    // and take the length from the last one, at 1 s.
    std::swap(unsorted.tracks[0].position[0], unsorted.tracks[0].position[1]);
    std::swap(unsorted.tracks[0].rotation[0], unsorted.tracks[0].rotation[1]);
    unsorted.length = 0.0f;
    const std::shared_ptr<const KeyedClip> prepared = Animator::prepareClip(unsorted);
    ASSERT_NE(prepared, nullptr);
    EXPECT_FLOAT_EQ(prepared->length, 1.0f);
    EXPECT_FLOAT_EQ(prepared->tracks[0].position[0].time, 0.0f);
    EXPECT_FLOAT_EQ(prepared->tracks[0].rotation[1].time, 1.0f);

    // A second rig given the same clip whole, the usual way.
    GameObject& other = t.scene().createObject("Other");
    GameObject& otherArm = t.scene().createObject("Arm", &other);
    auto& whole = other.addComponent<Animator>();
    whole.addState({"Move", unsorted, 1.0f, ""});
    anim->addState({"Move", {}, 1.0f, ""}, prepared);
    // The two owners are this test's pointer and the animator's state.
    EXPECT_EQ(prepared.use_count(), 2);  // held by the animator, not copied
    // The times add up, so the rigs are compared at 0.25, 0.95 and 2.25 s. The last is in the
    // third round of the loop, at x = 2.5 again. Equality is exact, since both rigs should run the
    // same arithmetic on the same keys.
    for (float at : {0.25f, 0.7f, 1.3f}) {
        SCOPED_TRACE(at);
        run(at);
        EXPECT_EQ(arm->transform().localPosition(), otherArm.transform().localPosition());
        EXPECT_EQ(arm->transform().localRotation(), otherArm.transform().localRotation());
    }
    EXPECT_EQ(arm->transform().localScale(), Vec3(2.0f));  // not keyed: stays

    // A state of a name already added is replaced, shared or not; a missing clip is an empty one.
    engine::LogCapture log;
    const long held = prepared.use_count();
    // Replacing the state must also work while it is the one playing. A null clip is not an error:
    // it logs the "has no keys" message, and the state can still be played.
    anim->addState({"Move", {}, 1.0f, ""}, nullptr);
    EXPECT_EQ(prepared.use_count(), held - 1);  // the animator let go of it
    EXPECT_TRUE(log.containsPart("has no keys"));
    anim->play("Move");
    run(0.2f);
    EXPECT_EQ(anim->currentStateName(), "Move");
    EXPECT_EQ(errorLines(log), 0u);
}

TEST_F(AnimatorTest, AnimatorsGivenTheSameClipsEachMoveTheirOwnObjectsAtTheirOwnSpeed) {
    // One clip for "Arm" and "Arm/Hand"; the second rig has no hand, the third has one and plays twice as fast.
    KeyedClip reach = slide("ReachClip", 0.0f, 10.0f, 1.0f);
    // The hand goes to y = 4 while the arm goes to x = 10, so its height is 0.4 of the arm's x at
    // any moment, which the check below uses.
    reach.tracks.push_back({"Arm/Hand", {{0.0f, Vec3(0.0f)}, {1.0f, Vec3(0.0f, 4.0f, 0.0f)}}, {}, {}});
    const std::shared_ptr<const KeyedClip> shared = Animator::prepareClip(reach);
    GameObject& hand = t.scene().createObject("Hand", arm);
    struct Rig {
        GameObject* arm;
        GameObject* hand;
        Animator* animator;
    };
    std::vector<Rig> rigs = {{arm, &hand, anim}};
    engine::LogCapture log;
    for (int i = 1; i <= 2; ++i) {
        GameObject& root = t.scene().createObject("Rig" + std::to_string(i));
        GameObject& a = t.scene().createObject("Arm", &root);
        // Rig 1 gets no hand, so its "Arm/Hand" track has nothing to move, and rig 2 gets one.
        // What a track moves therefore has to be kept per animator and not in the shared clip.
        GameObject* h = i == 2 ? &t.scene().createObject("Hand", &a) : nullptr;
        rigs.push_back({&a, h, &root.addComponent<Animator>()});
    }
    for (size_t i = 0; i < rigs.size(); ++i) rigs[i].animator->addState({"Reach", {}, i == 2 ? 2.0f : 1.0f, ""}, shared);
    run(0.25f);
    // After 0.25 s the first two are a quarter through the clip, x = 2.5. The third plays at speed
    // 2 and is halfway, x = 5, with its hand at y = 2.
    const float expected[] = {2.5f, 2.5f, 5.0f};
    for (size_t i = 0; i < rigs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(rigs[i].arm->transform().localPosition().x, expected[i], 1e-3f);
        if (rigs[i].hand) {
            EXPECT_NEAR(rigs[i].hand->transform().localPosition().y, 0.4f * expected[i], 1e-3f);
        }
    }
    EXPECT_EQ(errorLines(log), 1u);  // the rig without a hand, once
    EXPECT_TRUE(log.containsPart("\"Arm/Hand\" for clip \"ReachClip\""));
}

TEST_F(AnimatorTest, AnimatorsGivenOneTableOfStatesShareItAndPlayAsIfGivenTheStatesOneByOne) {
    const std::shared_ptr<const KeyedClip> move = Animator::prepareClip(slide("MoveClip", 0.0f, 10.0f, 1.0f));
    const std::shared_ptr<const KeyedClip> nothing =
        Animator::prepareClip(KeyedClip{"NothingClip", 0.0f, true, KeyInterpolation::Linear, {}});
    auto table = std::make_shared<engine::AnimatorStates>();
    table->add({"Move", {}, 1.0f, ""}, move);
    // The table accepts the empty clip and the NaN speed as they are. The complaints come when an
    // animator is given the table, and they carry that animator's object name, which is why the
    // capture begins just before setStates().
    table->add({"Nothing", {}, std::numeric_limits<float>::quiet_NaN(), ""}, nothing);
    ASSERT_EQ(table->size(), 2u);
    EXPECT_EQ(table->indexOf("Nothing"), 1);

    GameObject& other = t.scene().createObject("Other");
    GameObject& otherArm = t.scene().createObject("Arm", &other);
    auto& oneByOne = other.addComponent<Animator>();
    // This rig is the reference: it gets the same prepared clip through addState, and the two must
    // match exactly at 0.25 s and 0.95 s.
    oneByOne.addState({"Move", {}, 1.0f, ""}, move);
    engine::LogCapture log;
    anim->setStates(table);
    EXPECT_EQ(table.use_count(), 2);  // held as it is, not copied
    EXPECT_TRUE(log.containsPart("'Rig': clip \"NothingClip\" of state \"Nothing\" has no keys"));
    EXPECT_TRUE(log.containsPart("'Rig': state \"Nothing\" has a speed that is not a number"));
    for (float at : {0.25f, 0.7f}) {
        SCOPED_TRACE(at);
        run(at);
        EXPECT_EQ(anim->currentStateName(), "Move");
        EXPECT_EQ(arm->transform().localPosition(), otherArm.transform().localPosition());
        EXPECT_EQ(arm->transform().localRotation(), otherArm.transform().localRotation());
    }

    // A state added afterwards is this animator's own: the table and its other holders do not see it.
    anim->addState({"Hold", hold("HoldClip", 3.0f, 1.0f), 1.0f, ""});
    // The animator copies the states before adding to them and gives up the shared table, so only
    // this test still holds it. The copy keeps Move, which goes on as the current state.
    EXPECT_EQ(table.use_count(), 1);
    EXPECT_EQ(table->indexOf("Hold"), -1);
    EXPECT_TRUE(anim->hasState("Hold") && anim->hasState("Move"));
    EXPECT_EQ(anim->currentStateName(), "Move");
    anim->play("Hold");
    run(0.1f);
    EXPECT_NEAR(armX(), 3.0f, 1e-5f);
}

TEST_F(AnimatorTest, ATargetDestroyedMidPlayIsLeftAloneAndTheOthersPlayOn) {
    KeyedClip reach = slide("ReachClip", 0.0f, 10.0f, 1.0f);
    reach.tracks.push_back({"Arm/Hand", {{0.0f, Vec3(0.0f)}, {1.0f, Vec3(0.0f, 4.0f, 0.0f)}}, {}, {}});
    GameObject& hand = t.scene().createObject("Hand", arm);
    anim->addState({"Reach", reach, 1.0f, ""});
    run(0.25f);
    // A quarter of the way to y = 4. This shows the hand was found and driven before it is
    // destroyed, so the animator does hold a target that is about to disappear.
    EXPECT_NEAR(hand.transform().localPosition().y, 1.0f, 1e-3f);
    engine::Ref<GameObject> handRef(&hand);
    t.scene().destroy(hand);
    // Objects made and destroyed elsewhere in the scene meanwhile change nothing either.
    for (int i = 0; i < 3; ++i) t.scene().destroy(t.scene().createObject("Passing"));
    run(0.25f);
    // The reference turns null once the object is gone, which confirms that the last 25 frames
    // played with the target missing. The arm is at 5 after 0.5 s in all.
    EXPECT_EQ(handRef.get(), nullptr);
    EXPECT_NEAR(armX(), 5.0f, 1e-3f);
    EXPECT_EQ(anim->currentStateName(), "Reach");
}

TEST_F(AnimatorTest, BoundAtOnceItKeepsTheRestPoseOfThatMomentAndBindsWhatIsAddedLaterAtItsStart) {
    anim->addState({"Reach", slide("ReachClip", 0.0f, 10.0f, 1.0f), 1.0f, ""});
    // Without this call the rest pose would not yet be taken when the scale changes to 3 below,
    // and the arm would keep that scale instead of returning to 2.
    anim->bindNow();
    arm->transform().setLocalScale(Vec3(3.0f));  // after binding: not its rest pose
    GameObject& hand = t.scene().createObject("Hand", arm);
    KeyedClip wave{"WaveClip", 1.0f, true, KeyInterpolation::Linear,
                   {{"Arm/Hand", {{0.0f, Vec3(0.0f)}, {1.0f, Vec3(0.0f, 4.0f, 0.0f)}}, {}, {}}}};
    // Both the hand and this state come after bindNow(), so the binding made there cannot include
    // them; the track has to find its object when Wave starts.
    anim->addState({"Wave", wave, 1.0f, ""});
    run(0.25f);
    EXPECT_NEAR(armX(), 2.5f, 1e-3f);
    EXPECT_EQ(arm->transform().localScale(), Vec3(2.0f)) << "the scale it had when bound";
    anim->play("Wave");
    run(0.25f);
    EXPECT_NEAR(hand.transform().localPosition().y, 1.0f, 1e-3f) << "the object added after binding is found";
}

TEST_F(AnimatorTest, RotationsBetweenKeysAreTheSlerpOfTheirKeysToTheBit) {
    // Pairs of keys a quarter turn apart, the long way round (slerp takes the short one) and nearly equal.
    const Quat keys[] = {yawQ(0.0f), yawQ(90.0f), yawQ(-100.0f), yawQ(-100.0f) * engine::angleAxis(0.01f, Vec3(1, 0, 0))};
    KeyedTrack turn{"Arm", {}, {}, {}};
    // The keys lie at 0, 0.5, 1.0 and 1.5 s. The clip gives no length, so it lasts to its last
    // key, and it does not loop.
    for (int i = 0; i < 4; ++i) turn.rotation.push_back({0.5f * static_cast<float>(i), keys[i]});
    anim->addState({"Turn", KeyedClip{"TurnClip", 0.0f, false, KeyInterpolation::Linear, {turn}}, 1.0f, ""});
    // Frames of 1/8 s: each lands a whole number of quarters between two keys.
    for (int frame = 1; frame <= 11; ++frame) {
        SCOPED_TRACE(frame);
        // An eighth of a second is exact in binary, so the summed time has no rounding error and
        // the rotations can be compared bit for bit.
        t.frames(1, 0.125f);
        // Four frames span one pair of keys: frame 6 is pair 1 at f = 0.5, and frame 4 is pair 1
        // at f = 0, exactly its first key. The loop ends at 11 because frame 12 would need a fifth
        // key.
        const int pair = frame / 4;
        const float f = static_cast<float>(frame % 4) * 0.25f;
        const Quat expected = glm::normalize(engine::slerp(keys[pair], keys[pair + 1], f));
        EXPECT_EQ(arm->transform().localRotation(), expected);
    }
}

// --- morph weights ---

class MorphTest : public ::testing::Test {
protected:
    testing_support::TestApp t;
    engine::MorphWeights* morph = nullptr;
    engine::MeshData base;

    void SetUp() override {
        // The corners are numbered in this order, and the targets refer to them by index: 0 is the
        // origin, 1 lies along z, 2 along x. The face points up, along +y, while undeformed.
        engine::MeshBuilder(base).triangle({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, engine::Vec4(1.0f));
        morph = &t.scene().createObject("Face").addComponent<engine::MorphWeights>();
        morph->addTarget({"Lift", {{2, Vec3(0.0f, 2.0f, 0.0f)}}});
        // Both targets move corner 2 upwards, so its height shows whether offsets are summed;
        // corner 0 is moved by Push alone.
        morph->addTarget({"Push", {{0, Vec3(-1.0f, 0.0f, 0.0f)}, {2, Vec3(0.0f, 1.0f, 0.0f)}}});
    }
};

TEST_F(MorphTest, OffsetsAreAddedInProportionToClampedWeights) {
    struct Case {
        float lift, push;
        float storedLift;
        float x0, y2;
    };
    // With Lift 1 and Push 0.5 corner 2 rises 2 * 1 + 1 * 0.5 = 2.5 and corner 0 moves to x =
    // -0.5. Weights outside 0 to 1 are clamped when set, so 1.7 is stored as 1 and -0.3 as 0.
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f, 0.0f, 0.0f},  {0.5f, 0.0f, 0.5f, 0.0f, 1.0f},  {1.0f, 0.5f, 1.0f, -0.5f, 2.5f},
        {1.7f, 0.0f, 1.0f, 0.0f, 2.0f},  {-0.3f, 1.0f, 0.0f, -1.0f, 1.0f},
    };
    engine::MeshData out;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.lift) + ", " + std::to_string(c.push));
        morph->setWeight("Lift", c.lift);
        morph->setWeight("Push", c.push);
        EXPECT_FLOAT_EQ(morph->weight("Lift"), c.storedLift);
        // The output is reused from case to case, so each call has to start again from the base
        // mesh; adding to the previous result would carry offsets over.
        morph->apply(base, out);
        ASSERT_EQ(out.vertices.size(), 3u);
        EXPECT_NEAR(out.vertices[0].position.x, c.x0, 1e-6f);
        EXPECT_NEAR(out.vertices[2].position.y, c.y2, 1e-6f);
        // Flat shading: every corner carries the normal of the face as it now stands.
        const Vec3* p[3] = {&out.vertices[0].position, &out.vertices[1].position, &out.vertices[2].position};
        // The normal is worked out from the moved corners, so one simply copied from the base mesh
        // would fail as soon as the triangle tilts.
        const Vec3 n = glm::normalize(glm::cross(*p[1] - *p[0], *p[2] - *p[0]));
        for (const engine::Vertex& v : out.vertices) EXPECT_LT(glm::length(v.normal - n), 1e-5f);
    }
    EXPECT_EQ(base.vertices[2].position, Vec3(1.0f, 0.0f, 0.0f));  // the source mesh is never touched

    const engine::Vertex* storage = out.vertices.data();
    morph->apply(base, out);
    EXPECT_EQ(out.vertices.data(), storage);  // deforming every frame reuses the storage
}

TEST_F(MorphTest, BadNamesWeightsAndOffsetsLogOneLineAndChangeNothing) {
    morph->setWeight("Lift", 0.25f);
    struct Case {
        const char* what;
        std::function<void()> call;
    };
    engine::MeshData out;
    // The read uses a name of its own, so its complaint cannot be hidden by the one already logged
    // for "Frown".
    const Case cases[] = {
        {"unknown target", [&] { morph->setWeight("Frown", 1.0f); }},
        {"read unknown target", [&] { EXPECT_EQ(morph->weight("Frown2"), 0.0f); }},
        {"NaN weight", [&] { morph->setWeight("Lift", std::numeric_limits<float>::quiet_NaN()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::LogCapture log;
        c.call();
        c.call();
        EXPECT_EQ(errorLines(log), 1u);
        EXPECT_FLOAT_EQ(morph->weight("Lift"), 0.25f);
    }

    engine::LogCapture log;
    // Three offsets in one target: one good, one for a corner the mesh does not have, one that is
    // not a number. The last can be refused right here; the index can only be checked against a
    // mesh, in apply().
    morph->addTarget({"Wide", {{1, Vec3(0.0f, 0.0f, 4.0f)},
                               {99, Vec3(1.0f)},
                               {0, Vec3(std::numeric_limits<float>::quiet_NaN())}}});
    EXPECT_EQ(errorLines(log), 1u);  // the NaN offset is dropped
    morph->setWeight("Wide", 0.5f);
    morph->apply(base, out);
    morph->apply(base, out);
    EXPECT_EQ(errorLines(log), 2u);  // and the one past the mesh is reported once
    // The good offset still works: corner 1 starts at z = 1 and gains half of 4, ending at 3.
    EXPECT_NEAR(out.vertices[1].position.z, 1.0f + 2.0f, 1e-6f);
    EXPECT_TRUE(std::isfinite(out.vertices[0].position.x));
}

}  // namespace
