/*
 * Checks the engine core from the outside: saturating integer maths, component hooks, the object
 * pool, handles, delayed calls, sequences, time stepping, scene switching, hierarchy lookups,
 * transforms and logging. Scene tests build a TestApp, create objects in its scene, advance it by
 * frames or seconds, then read counters or an event log. That log is a vector owned by an
 * EventsScope and reached through one file-wide pointer, so the scope has to exist before the
 * hooks under test fire. The small component classes either write to the log or count their calls.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/object_pool.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "support/test_app.h"

using namespace engine;
using testing_support::TestApp;

namespace {

// Borrowed, not owned: it points into the live EventsScope and is null otherwise, in which case
// note() drops the event.
std::vector<std::string>* gEvents = nullptr;
void note(const std::string& e) {
    if (gEvents) gEvents->push_back(e);
}

// Logs its hooks as "id:hook". The id is public so that a template builder can set it after
// addComponent() and still have it appear in the created() entry.
class Recorder : public Component {
public:
    explicit Recorder(std::string name = {}) : id(std::move(name)) {}
    std::string id;
    int frames = 0;
    void created() override { note(id + ":created"); }
    void enabled() override { note(id + ":enabled"); }
    void disabled() override { note(id + ":disabled"); }
    void started() override { note(id + ":started"); }
    void frameTick(float) override {
        // Every tick is counted but only the first is logged, so expected event lists do not grow
        // with the number of frames run.
        if (frames++ == 0) note(id + ":frame");
    }
    void destroyed() override { note(id + ":destroyed"); }
};

// Overrides no hook at all; it stands for a component the engine has no reason to tick.
class Idle : public Component {};

// Counts fixed physics steps in one field and bump() calls in the other, the latter being the
// target for delayed calls.
class Counter : public Component {
public:
    int physics = 0;
    int calls = 0;
    void physicsTick(float) override { ++physics; }
    void bump() { ++calls; }
};

// Records the game time at each resume point. A full run needs two timed waits, 1 s and 2 s, plus
// a frame between them, so finished stays false for at least 3 s of game time.
class Sequencer : public Component {
public:
    std::vector<double> marks;
    bool finished = false;
    // The coroutine reaches marks and finished through this, so resuming it after its component is
    // destroyed would touch freed memory.
    Sequence run() {
        marks.push_back(scene().time().time);
        co_await waitSeconds(1.0f);
        marks.push_back(scene().time().time);
        co_await nextFrame();
        marks.push_back(scene().time().time);
        co_await waitSeconds(2.0f);
        finished = true;
    }
};

// Scopes must not nest, because the inner one's end sets the pointer to null and silences the
// outer one. Tests declare it after their TestApp, so it is destroyed first and hooks fired during
// the app's teardown find a null pointer instead of a dead vector.
struct EventsScope {
    std::vector<std::string> events;
    EventsScope() { gEvents = &events; }
    ~EventsScope() { gEvents = nullptr; }
};

}  // namespace

TEST(SaturatedMath, StopsAtTheIntLimitsInsteadOfWrapping) {
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    struct Case {
        int a, b, sum, difference, product;
    };
    // Columns are a, b, a+b, a-b and a*b. For example 2147483600 + 150 is 2147483750, above the
    // limit 2147483647, so the sum is kMax. In the last row 536870912 * 4 is 2147483648, just one
    // too many, while its sum and difference still fit.
    const Case cases[] = {
        {2, 3, 5, -1, 6},
        {2147483600, 150, kMax, 2147483450, kMax},
        {kMax, 1, kMax, kMax - 1, kMax},
        {kMin, -1, kMin, kMin + 1, kMax},
        {-9999, kMax, kMax - 9999, kMin, kMin},
        {kMin, kMin, kMin, 0, kMax},
        {536870912, 4, 536870916, 536870908, kMax},
    };
    for (const Case& c : cases) {
        // The three checks below read the same for every row, so the operands are added to a
        // failure message.
        SCOPED_TRACE(std::to_string(c.a) + ", " + std::to_string(c.b));
        EXPECT_EQ(engine::addSaturated(c.a, c.b), c.sum);
        EXPECT_EQ(engine::subSaturated(c.a, c.b), c.difference);
        EXPECT_EQ(engine::mulSaturated(c.a, c.b), c.product);
    }
}

TEST(SceneHooks, OrderFromInstantiationToDestruction) {
    TestApp t;
    EventsScope ev;
    Template tmpl{"pair", [](Scene& s) -> GameObject& {
                      GameObject& root = s.createObject("Root");
                      root.addComponent<Recorder>().id = "root";
                      GameObject& child = s.createObject("Child", &root);
                      child.addComponent<Recorder>().id = "child";
                      return root;
                  }};
    GameObject& root = t.scene().instantiate(tmpl, Vec3(1, 2, 3), kIdentityQuat);
    // Fields set by the builder are visible in created(): hooks wait until the hierarchy is complete.
    EXPECT_EQ(ev.events, (std::vector<std::string>{"root:created", "child:created", "root:enabled", "child:enabled"}));
    EXPECT_EQ(root.transform().position(), Vec3(1, 2, 3));
    t.frames(1);
    // Four entries from instantiation plus started() and a first frame tick for each of the two
    // recorders. Both started() calls come before either frame tick.
    EXPECT_EQ(ev.events.size(), 8u);
    EXPECT_EQ(ev.events[4], "root:started");
    EXPECT_EQ(ev.events[5], "child:started");
    EXPECT_EQ(ev.events[6], "root:frame");
    ev.events.clear();
    t.scene().destroy(root);
    EXPECT_NE(t.scene().findObject("Root"), nullptr) << "destruction waits for the end of the frame";
    t.frames(1);
    // The whole subtree is disabled before the first destroyed() runs, so no object here sees its
    // parent or child destroyed while it is being disabled.
    EXPECT_EQ(ev.events, (std::vector<std::string>{"root:disabled", "child:disabled", "root:destroyed", "child:destroyed"}));
    EXPECT_EQ(t.scene().findObject("Root"), nullptr);
}

TEST(SceneHooks, StartWaitsForFirstEnableAndTicksSkipInactive) {
    TestApp t;
    EventsScope ev;
    GameObject& o = t.scene().createObject("O");
    // Deactivated before the component is added, so created() runs but enabled() and started() are
    // held back.
    o.setActive(false);
    auto& r = o.addComponent<Recorder>("r");
    t.frames(3);
    EXPECT_EQ(ev.events, (std::vector<std::string>{"r:created"}));
    EXPECT_EQ(r.frames, 0);
    o.setActive(true);
    t.frames(2);
    // Two frames ran but "r:frame" appears once, as only the first tick is logged; the counter
    // below shows both.
    EXPECT_EQ(ev.events, (std::vector<std::string>{"r:created", "r:enabled", "r:started", "r:frame"}));
    EXPECT_EQ(r.frames, 2);
    // Switches off the component alone, with its object still active; ticks stop just the same.
    r.setEnabled(false);
    t.frames(2);
    EXPECT_EQ(r.frames, 2);
    EXPECT_EQ(ev.events.back(), "r:disabled");
}

namespace {
// On its first enable, gives its object a child and another component.
class Spawner : public Recorder {
public:
    Spawner() : Recorder("spawner") {}
    void enabled() override {
        // Logged before anything is added, so "spawner:enabled" stands ahead of the events of the
        // new parts.
        Recorder::enabled();
        if (spawned) return;
        // Set before the additions so that a later enable, or one set off by them, adds nothing
        // more.
        spawned = true;
        scene().createObject("Late", &gameObject()).addComponent<Recorder>("late");
        gameObject().addComponent<Recorder>("extra");
    }
    bool spawned = false;
};
}  // namespace

TEST(SceneHooks, ActivationWalksTheTreeInOrderWithWhatItsHooksAdd) {
    TestApp t;
    EventsScope ev;
    GameObject& a = t.scene().createObject("A");
    a.setActive(false);
    a.addComponent<Spawner>();
    a.addComponent<Recorder>("a2");
    GameObject& b = t.scene().createObject("B", &a);
    b.addComponent<Recorder>("b");
    t.scene().createObject("C", &b).addComponent<Recorder>("c");
    t.scene().createObject("D", &a).addComponent<Recorder>("d");
    // The created() calls came while the tree was being built; only what activation causes is
    // compared.
    ev.events.clear();
    a.setActive(true);
    // What a hook adds to an active object is enabled as it is added; the walk then goes on over the
    // components it started with, and over every child, the new one last.
    EXPECT_EQ(ev.events, (std::vector<std::string>{"spawner:enabled", "late:created", "late:enabled", "extra:created",
                                                   "extra:enabled", "a2:enabled", "b:enabled", "c:enabled", "d:enabled"}));
    ev.events.clear();
    a.setActive(false);
    // By now the additions are ordinary members: "extra" follows "a2" among A's components, and
    // Late, made after B and D, is the last child.
    EXPECT_EQ(ev.events, (std::vector<std::string>{"spawner:disabled", "a2:disabled", "extra:disabled", "b:disabled",
                                                   "c:disabled", "d:disabled", "late:disabled"}));
}

TEST(SceneHooks, ABuilderCanCompleteItsPartsOneByOne) {
    TestApp t;
    EventsScope ev;
    Template tmpl{"parts", [](Scene& s) -> GameObject& {
                      GameObject& root = s.createObject("Root");
                      root.addComponent<Recorder>().id = "root";
                      GameObject& a = s.createObject("A", &root);
                      a.addComponent<Spawner>();  // its enabled() adds components: handled at once
                      // Runs the pending hooks of Root and A inside the builder, which then
                      // carries on; the "after a" note shows in the log where it resumed.
                      s.completeBuiltSoFar();
                      note("after a");
                      GameObject& b = s.createObject("B", &root);
                      // Has to come before the completion call below, otherwise b would be enabled
                      // along with being created.
                      b.setActive(false);
                      b.addComponent<Recorder>().id = "b";
                      s.completeBuiltSoFar();
                      note("after b");
                      s.createObject("C", &root).addComponent<Recorder>().id = "c";
                      return root;
                  }};
    t.scene().instantiate(tmpl);
    // Each completed part has its hooks in build order, created() before enabled(); an inactive part is
    // created only; what comes after waits for the end of the build.
    EXPECT_EQ(ev.events, (std::vector<std::string>{"root:created", "spawner:created", "root:enabled", "spawner:enabled",
                                                   "late:created", "late:enabled", "extra:created", "extra:enabled",
                                                   "after a", "b:created", "after b", "c:created", "c:enabled"}));
    ev.events.clear();
    t.scene().completeBuiltSoFar();  // outside a build: nothing
    EXPECT_TRUE(ev.events.empty());
    t.frames(1);
    // Counted rather than compared as a list, since only starting matters here: b is inactive and
    // must not start, c must start exactly once.
    EXPECT_EQ(std::count(ev.events.begin(), ev.events.end(), "b:started"), 0);
    EXPECT_EQ(std::count(ev.events.begin(), ev.events.end(), "c:started"), 1);
}

namespace {
// On its first physics tick adds a Counter (physics ticks, no started() of its own) and an Idle (neither).
class TickAdder : public Component {
public:
    // Null until the first physics tick; afterwards it both stops further additions and lets the
    // test read the new component's count.
    Counter* added = nullptr;
    void physicsTick(float) override {
        if (!added) {
            added = &gameObject().addComponent<Counter>();
            gameObject().addComponent<Idle>();
        }
    }
};
}  // namespace

TEST(SceneHooks, AComponentThatTicksWithoutAStartHookStillWaitsForTheNextStartPass) {
    TestApp t;
    GameObject& o = t.scene().createObject("O");
    auto& adder = o.addComponent<TickAdder>();
    // Lets the adder itself start, so that the next frame's physics steps reach it.
    t.frames(1);
    // Two physics steps in one frame: added in the first, it starts only after the steps.
    t.frames(1, 0.045f);
    ASSERT_NE(adder.added, nullptr);
    EXPECT_EQ(adder.added->physics, 0);
    // The counter has started by now. Physics steps are 0.02 s long, so a frame of 0.045 s runs
    // two of them and both are counted.
    t.frames(1, 0.045f);
    EXPECT_EQ(adder.added->physics, 2);
}

TEST(ObjectPoolTest, AfterATidyTheFreedSlotsGoOutInAddressOrder) {
    ObjectPool pool;
    // Freeing this many slots passes the threshold at which tidy() sorts, with a margin of 100.
    const size_t n = ObjectPool::kTidyAfter + 100;
    std::vector<void*> slots;
    for (size_t i = 0; i < n; ++i) slots.push_back(pool.allocate(48));
    // Freed in a scattered order, as a few loads of a level leave them.
    std::vector<void*> order = slots;
    // A repeatable shuffle: swapping keeps every pointer in the list exactly once, so freeAll()
    // below never frees a slot twice.
    for (size_t i = 0; i < order.size(); ++i) std::swap(order[i], order[(i * 7919 + 13) % order.size()]);
    auto freeAll = [&] {
        for (void* p : order) pool.deallocate(p, 48);
    };

    // A little churn keeps the last freed first out: it is the one in the cache.
    pool.deallocate(order[0], 48);
    pool.deallocate(order[1], 48);
    // Two frees are too few to set off a sort, so the slots come back in reverse: order[1] first,
    // then order[0].
    pool.tidy();
    EXPECT_EQ(pool.allocate(48), order[1]);
    EXPECT_EQ(pool.allocate(48), order[0]);

    freeAll();
    pool.tidy();
    std::vector<void*> again;
    for (size_t i = 0; i < n; ++i) again.push_back(pool.allocate(48));
    std::vector<void*> sorted = slots;
    // std::less gives a total order over pointers even when they come from separate blocks, which
    // the built-in < does not promise.
    std::sort(sorted.begin(), sorted.end(), std::less<void*>());
    EXPECT_EQ(again, sorted);
    // Together with the comparison above this shows that the pool handed back the same n slots and
    // kept none of them.
    EXPECT_EQ(pool.spareCount(48), 0u);

    // Three times as many spare, then play's churn: a few thousand frees among them are not worth a sort.
    ObjectPool busy;
    std::vector<void*> many;
    for (size_t i = 0; i < 3 * ObjectPool::kTidyAfter; ++i) many.push_back(busy.allocate(48));
    for (void* p : many) busy.deallocate(p, 48);
    busy.tidy();
    // Taken straight after a sort, so these two are the lowest addresses among the spare slots.
    void* lowest = busy.allocate(48);
    void* next = busy.allocate(48);
    for (size_t i = 0; i < ObjectPool::kTidyAfter; ++i) busy.deallocate(busy.allocate(48), 48);
    busy.deallocate(lowest, 48);
    busy.deallocate(next, 48);
    busy.tidy();
    // Had tidy() sorted again, the lower address would come out first. Getting next, which was
    // freed last, shows that the list was left as it was.
    EXPECT_EQ(busy.allocate(48), next) << "the last freed is still first out";
}

TEST(Refs, AfterATidyNewObjectsTakeFreeHandleSlotsInOrder) {
    struct Probe : Object {};
    std::vector<std::unique_ptr<Probe>> probes(6000);
    for (auto& p : probes) p = std::make_unique<Probe>();
    for (size_t i = 0; i < probes.size(); ++i) std::swap(probes[i], probes[(i * 7919 + 13) % probes.size()]);
    probes.clear();  // released in that scattered order
    // Called without an instance, so the table may also hold slots freed by earlier tests; the
    // checks below look at the order of indices and not at exact values.
    HandleTable::tidy();
    std::vector<uint32_t> taken;
    for (int i = 0; i < 6000; ++i) {
        probes.push_back(std::make_unique<Probe>());
        taken.push_back(probes.back()->handle().index);
    }
    EXPECT_TRUE(std::is_sorted(taken.begin(), taken.end()));
    // is_sorted() accepts equal neighbours, so duplicates need this second check.
    EXPECT_EQ(std::adjacent_find(taken.begin(), taken.end()), taken.end()) << "each slot once";
}

TEST(Refs, ReadEmptyAfterDestructionEvenWhenTheSlotIsReused) {
    TestApp t;
    GameObject& a = t.scene().createObject("A");
    Ref<GameObject> objRef(a);
    Ref<Idle> compRef(a.addComponent<Idle>());
    Ref<Component> base = compRef;
    // With a delay of 0.5 s and frames of 1/60 s, the object is still there after 10 frames (0.17
    // s) and gone after 40 (0.67 s).
    t.scene().destroy(a, 0.5f);
    t.frames(10);
    EXPECT_TRUE(objRef);
    EXPECT_TRUE(compRef);
    t.frames(30);
    EXPECT_FALSE(objRef);
    EXPECT_FALSE(compRef);
    EXPECT_FALSE(base);
    // New objects take the freed slots; the old handles must not see them.
    for (int i = 0; i < 8; ++i) t.scene().createObject("B").addComponent<Idle>();
    EXPECT_EQ(objRef.get(), nullptr);
    EXPECT_EQ(compRef.get(), nullptr);
}

TEST(DelayedCalls, RunOnTimeAndDieWithTheirComponent) {
    TestApp t;
    GameObject& o = t.scene().createObject("O");
    auto& c = o.addComponent<Counter>();
    c.invoke(&Counter::bump, 1.0f, "bump");
    EXPECT_TRUE(c.isInvoking("bump"));
    // Stops just short of the 1 s delay; the next 0.1 s carries the clock to about 1.05 s, past
    // it.
    t.runFor(0.95);
    EXPECT_EQ(c.calls, 0);
    t.runFor(0.1);
    EXPECT_EQ(c.calls, 1);
    EXPECT_FALSE(c.isInvoking("bump"));

    // The same method is queued under two names. Cancelling goes by name, so one call remains and
    // the count rises from 1 to 2.
    c.invoke(&Counter::bump, 0.5f, "bump");
    c.invoke(&Counter::bump, 0.5f, "other");
    c.cancelInvoke("bump");
    t.runFor(1.0);
    EXPECT_EQ(c.calls, 2) << "only the call not cancelled ran";

    GameObject& p = t.scene().createObject("P");
    auto& d = p.addComponent<Counter>();
    Ref<Counter> dRef(d);
    d.invoke(&Counter::bump, 1.0f, "bump");
    // The object goes at the end of the next frame, well before the call is due, and the run below
    // continues past the due time.
    t.scene().destroy(p);
    t.runFor(2.0);  // would be a use-after-free under ASan if the call survived
    EXPECT_FALSE(dRef);
}

TEST(Sequences, WaitGameTimeAndEndWithDeactivationOrDestruction) {
    TestApp t;
    GameObject& o = t.scene().createObject("O");
    auto& s = o.addComponent<Sequencer>();
    s.startSequence(s.run());
    ASSERT_EQ(s.marks.size(), 1u) << "runs at once up to its first wait";
    t.runFor(0.9);
    EXPECT_EQ(s.marks.size(), 1u);
    int waited = 0;
    // Steps single frames because rounding decides on which one the wait ends; the cap of 20 keeps
    // a sequence that never resumes from hanging the test.
    while (s.marks.size() < 2 && waited < 20) {
        t.frames(1);
        ++waited;
    }
    ASSERT_EQ(s.marks.size(), 2u);
    // A wait ends on a frame boundary, so it may be off by up to one frame.
    EXPECT_NEAR(s.marks[1] - s.marks[0], 1.0, 1.0 / 60 + 1e-6);
    t.frames(1);
    EXPECT_EQ(s.marks.size(), 3u);
    // The sequence is now inside its 2 s wait. Switching the object off and on must end it for
    // good, since the 3 s that follow would otherwise be enough to set finished.
    o.setActive(false);
    o.setActive(true);
    t.runFor(3.0);
    EXPECT_FALSE(s.finished) << "deactivation ended the sequence";

    GameObject& p = t.scene().createObject("P");
    auto& q = p.addComponent<Sequencer>();
    q.startSequence(q.run());
    t.scene().destroy(p);
    t.runFor(4.0);  // resuming into the destroyed component would trip ASan

    // Game time: a doubled time scale halves the real wait.
    GameObject& r = t.scene().createObject("R");
    auto& fast = r.addComponent<Sequencer>();
    t.app->time().timeScale = 2.0f;
    fast.startSequence(fast.run());
    t.frames(29);  // 0.97 game seconds
    EXPECT_EQ(fast.marks.size(), 1u);
    t.frames(1);  // 1.0 game seconds after only half a real second
    EXPECT_EQ(fast.marks.size(), 2u);
}

TEST(TimeLoop, RaisedTimeScaleRunsMorePhysicsSteps) {
    struct Case {
        float scale;
        int frames;
        int steps;
    };
    // Sixty frames are one real second and a step is 0.02 s, so the count is 50 times the scale:
    // 100 at 2, 25 at 0.5 and none at 0.
    for (Case c : {Case{1.0f, 60, 50}, Case{2.0f, 60, 100}, Case{0.5f, 60, 25}, Case{0.0f, 60, 0}}) {
        // A fresh app for each case, so that neither the time scale nor leftover step time carries
        // over to the next.
        TestApp t;
        auto& counter = t.scene().createObject("C").addComponent<Counter>();
        t.frames(1);  // started() runs, one frame of steps
        int before = counter.physics;
        t.app->time().timeScale = c.scale;
        t.frames(c.frames);
        EXPECT_EQ(counter.physics - before, c.steps) << "time scale " << c.scale;
    }
    // A long stall is capped at a third of a second of game time.
    TestApp t;
    auto& counter = t.scene().createObject("C").addComponent<Counter>();
    t.frames(1);
    int before = counter.physics;
    // 1/60 + 1/3 is 0.35 s, and 0.35 / 0.02 gives 17.5, hence 17 whole steps. Without the cap, 5 s
    // would run about 250.
    t.app->frame(5.0f);
    // 1/60 s left over from the first frame plus the capped 1/3 s: 17 whole steps.
    EXPECT_EQ(counter.physics - before, 17);
    EXPECT_NEAR(t.app->time().deltaTime, 1.0f / 3.0f, 1e-6);
}

TEST(Ticking, OnlyClassesThatOverrideATickAreVisited) {
    TestApp t;
    GameObject& o = t.scene().createObject("O");
    o.addComponent<Idle>();
    auto& r = o.addComponent<Recorder>();
    t.frames(3);
    // One tick per frame, the first frame included, with an Idle on the same object. No
    // EventsScope is alive here, so the recorder's notes are dropped.
    EXPECT_EQ(r.frames, 3);
}

TEST(SceneManagerTest, LoadIsDeferredAndDestroysTheOldScene) {
    TestApp t;
    EventsScope ev;
    int builds = 0;
    t.app->scenes().registerScene("Other", [&](Scene& s) {
        ++builds;
        s.createObject("Fresh").addComponent<Recorder>("fresh");
    });
    t.scene().createObject("Old").addComponent<Recorder>("old");
    Ref<GameObject> old(t.scene().findObject("Old"));
    t.frames(1);
    ev.events.clear();
    // Only requests the switch: the old scene stays active and its objects alive until the next
    // frame has run.
    t.app->scenes().load("Other");
    EXPECT_EQ(t.app->activeScene()->name(), "Test");
    EXPECT_TRUE(old);
    t.frames(1);
    EXPECT_EQ(t.app->activeScene()->name(), "Other");
    EXPECT_FALSE(old);
    EXPECT_EQ(builds, 1);
    // The old scene finishes its hooks before the new one is built. There is no "fresh:started"
    // because the new scene has not run a frame of its own yet.
    EXPECT_EQ(ev.events, (std::vector<std::string>{"old:disabled", "old:destroyed", "fresh:created", "fresh:enabled"}));
    t.app->scenes().reloadActive();
    t.frames(1);
    EXPECT_EQ(builds, 2);
    // Created before the failing call so that its message is caught. An unregistered name leaves
    // no load pending and is named in the log.
    LogCapture log;
    t.app->scenes().load("Nowhere");
    EXPECT_FALSE(t.app->scenes().loadPending());
    EXPECT_TRUE(log.containsPart("Nowhere"));
}

TEST(Hierarchy, LookupsByNamePathAndComponentInHierarchyOrder) {
    TestApp t;
    Scene& s = t.scene();
    GameObject& root = s.createObject("Shop");
    GameObject& a = s.createObject("PurchaseButton", &root);
    GameObject& price = s.createObject("PriceText", &a);
    GameObject& b = s.createObject("Hidden", &root);
    GameObject& deep = s.createObject("PriceText", &b);
    // Only Hidden itself is switched off. The PriceText below it keeps its own flag but becomes
    // inactive in the hierarchy, which several lookups below depend on.
    b.setActive(false);
    auto& c1 = root.addComponent<Counter>();
    auto& c2 = price.addComponent<Counter>();
    auto& c3 = deep.addComponent<Counter>();

    EXPECT_EQ(root.child("PurchaseButton"), &a);
    EXPECT_EQ(root.child("PriceText"), nullptr) << "child() looks at direct children only";
    // find() takes a path below the object, while findPath() and path() include the root object's
    // name.
    EXPECT_EQ(root.find("PurchaseButton/PriceText"), &price);
    EXPECT_EQ(root.find("PurchaseButton/Missing"), nullptr);
    EXPECT_EQ(s.findPath("Shop/Hidden/PriceText"), &deep);
    EXPECT_EQ(price.path(), "Shop/PurchaseButton/PriceText");
    // A lookup by name skips inactive objects unless the second argument is true; the path lookup
    // above finds them regardless.
    EXPECT_EQ(s.findObject("Hidden"), nullptr);
    EXPECT_EQ(s.findObject("Hidden", true), &b);
    EXPECT_EQ(root.getComponentsInChildren<Counter>(), (std::vector<Counter*>{&c1, &c2}));
    EXPECT_EQ(root.getComponentsInChildren<Counter>(true), (std::vector<Counter*>{&c1, &c2, &c3}));
    // The search starts at the object itself, so price finds its own counter, while a has none and
    // gets its parent's.
    EXPECT_EQ(price.getComponentInParent<Counter>(), &c2);
    EXPECT_EQ(a.getComponentInParent<Counter>(), &c1);
    EXPECT_EQ(deep.getComponentInParent<Counter>(), &c1) << "inactive objects are skipped";
    EXPECT_EQ(deep.getComponentInParent<Counter>(true), &c3);
    EXPECT_FALSE(deep.activeInHierarchy());
    EXPECT_TRUE(deep.activeSelf());
}

TEST(TransformTest, WorldPlacementAndReparenting) {
    TestApp t;
    Scene& s = t.scene();
    GameObject& parent = s.createObject("P");
    parent.transform().setPosition(Vec3(10, 0, 0));
    parent.transform().setEulerAngles(Vec3(0, 90, 0));
    parent.transform().setLocalScale(Vec3(2.0f));
    GameObject& child = s.createObject("C", &parent);
    child.transform().setLocalPosition(Vec3(0, 0, 1));
    // Yaw 90 turns +Z to +X; scale 2 doubles the offset.
    EXPECT_NEAR(glm::distance(child.transform().position(), Vec3(12, 0, 0)), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::distance(parent.transform().forward(), Vec3(1, 0, 0)), 0.0f, 1e-5f);

    GameObject& other = s.createObject("O");
    other.transform().setPosition(Vec3(0, 5, 0));
    other.transform().setEulerAngles(Vec3(0, 0, 30));
    Vec3 worldBefore = child.transform().position();
    Quat rotBefore = child.transform().rotation();
    // True keeps the world placement, so the local values are worked out anew against a parent
    // that is moved and turned; the three checks compare position, rotation and scale.
    child.setParent(&other, true);
    EXPECT_NEAR(glm::distance(child.transform().position(), worldBefore), 0.0f, 1e-4f);
    EXPECT_NEAR(angleBetween(child.transform().rotation(), rotBefore), 0.0f, 0.05f);
    EXPECT_NEAR(child.transform().lossyScale().x, 2.0f, 1e-4f);
    // False keeps the local values instead. With no parent, local and world are the same thing, so
    // exact equality holds.
    child.setParent(nullptr, false);
    EXPECT_EQ(child.transform().position(), child.transform().localPosition());
}

TEST(TransformTest, CachedWorldPlacementIsWorkedOutAgainAfterAnyChangeAbove) {
    TestApp t;
    Scene& s = t.scene();
    GameObject& root = s.createObject("Root");
    GameObject& mid = s.createObject("Mid", &root);
    GameObject& leaf = s.createObject("Leaf", &mid);
    GameObject& other = s.createObject("Other");
    root.transform().setPosition({1, 2, 3});
    mid.transform().setLocalPosition({0, 1, 0});
    leaf.transform().setLocalPosition({0, 0, 2});
    other.transform().setPosition({-4, 0, 0});
    // The cache must hold what the chain of local placements gives, worked out from the top down.
    auto expected = [&] {
        Mat4 m = leaf.transform().localMatrix();
        // Each parent's matrix is multiplied on the left, going from the leaf to the root, and no
        // cached world matrix is used.
        for (const GameObject* o = leaf.parent(); o; o = o->parent()) m = o->transform().localMatrix() * m;
        return m;
    };
    struct Case {
        const char* name;
        std::function<void()> change;
    };
    // The changes build on one another and their order matters: moving the other object affects
    // the leaf only after the leaf has been put under it.
    const Case cases[] = {
        {"root moved", [&] { root.transform().setPosition({5, 0, 0}); }},
        {"middle turned", [&] { mid.transform().setLocalEulerAngles({0, 30, 10}); }},
        {"middle scaled", [&] { mid.transform().setLocalScale({2, 1, 1}); }},
        {"middle posed in one call", [&] { mid.transform().setLocalPose({1, 0, 0}, Quat(0.9f, 0.1f, 0.3f, 0), {1, 3, 1}); }},
        {"leaf moved to another parent", [&] { leaf.setParent(&other, false); }},
        {"new parent moved", [&] { other.transform().setPosition({0, 7, 0}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (void)leaf.transform().worldMatrix();
        // The read above must have filled the cache, or finding it empty after the change would
        // prove nothing.
        ASSERT_TRUE(leaf.transform().worldKnown());
        c.change();
        EXPECT_FALSE(leaf.transform().worldKnown());
        const Mat4 want = expected();
        const Mat4 got = leaf.transform().worldMatrix();
        for (int col = 0; col < 4; ++col)
            for (int row = 0; row < 4; ++row) EXPECT_NEAR(got[col][row], want[col][row], 1e-5f) << col << "," << row;
        // glm matrices are indexed by column, and column 3 holds the translation.
        EXPECT_EQ(leaf.transform().position(), Vec3(got[3]));
    }
    // One call sets what the three setters set, to the bit.
    GameObject& a = s.createObject("A", &root);
    GameObject& b = s.createObject("B", &root);
    const Quat q(0.5f, -0.2f, 0.7f, 0.1f);  // not normalized: both store it normalized
    a.transform().setLocalPosition({1, 2, 3});
    a.transform().setLocalRotation(q);
    a.transform().setLocalScale({2, 2, 0.5f});
    b.transform().setLocalPose({1, 2, 3}, q, {2, 2, 0.5f});
    EXPECT_EQ(a.transform().localRotation(), b.transform().localRotation());
    EXPECT_EQ(a.transform().worldMatrix(), b.transform().worldMatrix());
}

TEST(ObjectPoolTest, SlotsAreAlignedKeptApartAndReusedWithinTheirSizeClass) {
    ObjectPool pool(64 * 1024);
    std::vector<std::pair<char*, size_t>> held;
    for (size_t size : {size_t{1}, size_t{16}, size_t{17}, size_t{100}, size_t{384}, ObjectPool::kLargest}) {
        auto* p = static_cast<char*>(pool.allocate(size));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % ObjectPool::kGranule, 0u) << size;
        std::fill(p, p + size, static_cast<char>(size));  // every byte is ours
        held.emplace_back(p, size);
    }
    // Checked only after every slot has been filled, so a later slot that ran into an earlier one
    // would have spoilt its bytes.
    for (auto& [p, size] : held)
        for (size_t i = 0; i < size; ++i) ASSERT_EQ(p[i], static_cast<char>(size)) << "slot of " << size << " overlapped";

    // A freed slot goes to the next object of its size class (17..32 bytes is one), and to no other.
    char* freed = held[2].first;
    pool.deallocate(freed, 17);
    // The count is asked for by size and covers the size's whole class, so 32 finds the slot that
    // was freed as 17.
    EXPECT_EQ(pool.spareCount(32), 1u);
    EXPECT_NE(pool.allocate(100), freed);
    EXPECT_EQ(pool.allocate(30), freed);
    EXPECT_EQ(pool.spareCount(32), 0u);

    // Past the largest class the general heap serves, and nothing is kept for reuse.
    void* big = pool.allocate(ObjectPool::kLargest + 1);
    pool.deallocate(big, ObjectPool::kLargest + 1);
    EXPECT_EQ(pool.spareCount(ObjectPool::kLargest + 1), 0u);

    // A full block is followed by another.
    const size_t before = pool.blockCount();
    // The bound ends the loop if no new block ever comes: 8192 slots of 1024 bytes are 8 MB, far
    // beyond the 64 KB given to the constructor.
    for (int i = 0; i < 8192 && pool.blockCount() == before; ++i) pool.allocate(1024);
    EXPECT_GT(pool.blockCount(), before);
}

TEST(ObjectPoolTest, ObjectsMadeAndDestroyedInTheSharedPoolStayIntact) {
    TestApp t;
    Scene& s = t.scene();
    std::vector<Ref<GameObject>> made;
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 50; ++i) {
            GameObject& o = s.createObject("O" + std::to_string(i));
            // The name and x come from the same number, so the comparison at the end notices an
            // object whose memory was overwritten by another.
            o.transform().setPosition({static_cast<float>(i), static_cast<float>(round), 0});
            made.emplace_back(o);
        }
        // Every other one goes; their slots serve the next round.
        for (size_t i = 0; i < made.size(); i += 2)
            if (GameObject* o = made[i].get()) s.destroy(*o);
        // Destruction waits for the end of the frame, so this frame has to run before the next
        // round can reuse the slots.
        t.frames(1);
    }
    size_t alive = 0;
    for (const Ref<GameObject>& r : made)
        if (const GameObject* o = r.get()) {
            ++alive;
            EXPECT_EQ(o->name(), "O" + std::to_string(static_cast<int>(o->transform().position().x)));
        }
    // Each round adds 50 entries, an even number, so the even indices always fall on the same
    // half; refs emptied in earlier rounds are skipped.
    EXPECT_EQ(alive, 75u);  // 25 of each round's 50
}

TEST(MathTest, EulerAnglesReadBackInRangeWithTheWorldConventions) {
    struct Case {
        Vec3 in, out;
    };
    // Angles are expected back within 0 up to but not including 360: -10 becomes 350 and 450
    // becomes 90.
    for (Case c : {Case{{20, 0, 0}, {20, 0, 0}}, Case{{-10, 0, 0}, {350, 0, 0}}, Case{{0, -90, 0}, {0, 270, 0}},
                   Case{{0, 450, 0}, {0, 90, 0}}, Case{{15, 200, 5}, {15, 200, 5}}, Case{{0, 0, -30}, {0, 0, 330}}}) {
        Vec3 e = quatToEuler(eulerToQuat(c.in));
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(e[i], 0.0f);
            EXPECT_LT(e[i], 360.0f);
            // Compared as a difference between angles, so that 359.999 counts as close to 0.
            EXPECT_NEAR(deltaAngle(e[i], c.out[i]), 0.0f, 0.01f) << i;
        }
    }
    // Positive pitch looks down, positive yaw turns right.
    EXPECT_LT((eulerToQuat(Vec3(30, 0, 0)) * Vec3(0, 0, 1)).y, 0.0f);
    EXPECT_GT((eulerToQuat(Vec3(0, 30, 0)) * Vec3(0, 0, 1)).x, 0.0f);
    // Halfway between +Z (yaw 0) and +X (yaw 90), so the yaw is 45.
    Quat look = lookRotation(Vec3(1, 0, 1));
    EXPECT_NEAR(quatToEuler(look).y, 45.0f, 0.01f);
    EXPECT_EQ(slerp(kIdentityQuat, look, 2.0f), slerp(kIdentityQuat, look, 1.0f)) << "factor clamped";
}

TEST(RandomTest, IntegerRangesIncludeBothEndsAndSeedsRepeat) {
    Random r(7);
    bool sawLow = false, sawHigh = false;
    // With 2000 draws from three values, missing either end is practically impossible, and the
    // fixed seed gives the same draws on each run.
    for (int i = 0; i < 2000; ++i) {
        int v = r.range(1, 3);
        ASSERT_GE(v, 1);
        ASSERT_LE(v, 3);
        sawLow |= v == 1;
        sawHigh |= v == 3;
        float f = r.range(2.0f, 4.0f);
        ASSERT_GE(f, 2.0f);
        ASSERT_LE(f, 4.0f);
    }
    EXPECT_TRUE(sawLow && sawHigh);
    Random a(42), b(42);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(a.range(0, 1000000), b.range(0, 1000000));
}

TEST(LogTest, CaptureSeesPlainAndErrorLines) {
    LogCapture cap;
    log::info("Level Completed");
    log::error("WeaponController has not been initialized.");
    auto lines = cap.lines();
    // Fatal on failure, because the checks below index both lines.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].level, LogLevel::Info);
    EXPECT_EQ(lines[1].level, LogLevel::Error);
    EXPECT_TRUE(cap.contains("Level Completed"));
}
