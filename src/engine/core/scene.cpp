/*
 * Keeps a scene's object tree and drives its components through their lives: created, enabled,
 * started, ticked, disabled, destroyed. New components go either straight through their hooks or,
 * during a template build, into a batch whose hooks run when the hierarchy is complete. The phase
 * methods depend on their order: runStarts() comes before the ticks, which skip a component that
 * hasn't started, and flushDestroyed() comes last, because destroy() just queues. Hooks may call
 * back into the scene at nearly any point, so loops here swap a list out, walk by index to a fixed
 * end, or hold Refs that turn null. Raw component pointers stay in the ticker lists until
 * forgetComponent() nulls them.
 */
#include "engine/core/scene.h"

#include <algorithm>

#include "engine/core/app.h"
#include "engine/core/log.h"
#include "engine/core/object_pool.h"

namespace engine {

namespace {
// Slack added to the current time when due times are compared, so that rounding doesn't cost a
// frame: a call due at 2.0000000005 runs at time 2.0.
constexpr double kTimeEpsilon = 1e-9;
// How far ahead a tick loop asks for the next component's memory: a crowd's components are far apart.
constexpr size_t kTickLookahead = 4;
// The same for the one-off passes over a whole level (its build and its teardown).
constexpr size_t kPassLookahead = 8;
// Its flags and the first of its own fields: what a tick reads before anything else.
void prefetchComponent(const Component* c) {
    const char* at = reinterpret_cast<const char*>(c);
    // Two cache lines, given lines of 64 bytes. A prefetch doesn't fault on a bad address, so the
    // tick loops may pass an entry that has been nulled.
    __builtin_prefetch(at);
    __builtin_prefetch(at + 64);
}
// After many objects are freed, the next ones are made in their memory: handed out in address order, it is
// then read in order. Each does nothing unless enough was freed since the last time.
void tidyFreedMemory() {
    ObjectPool::shared().tidy();
    HandleTable::tidy();
}
}

Scene::Scene(App& app, std::string name, int buildIndex) : app_(&app), name_(std::move(name)), buildIndex_(buildIndex) {}

// All disabled() hooks run before the first destroyed() hook, so a component being disabled can
// still reach others that are whole. Nothing is freed until roots_ is cleared, which keeps the raw
// pointers in `all` good for both passes. The systems are members and go after this body, so hooks
// can still use them.
Scene::~Scene() {
    tearingDown_ = true;
    std::vector<Component*> all;
    for (auto& r : roots_) collectTeardown(*r, all);
    // A level's crowd lies far apart in memory: both passes ask for the components a few ahead.
    const size_t n = all.size();
    for (size_t i = 0; i < n; ++i) {
        if (i + kPassLookahead < n) prefetchComponent(all[i + kPassLookahead]);
        Component* c = all[i];
        if (c->liveEnabled_) {
            c->liveEnabled_ = false;
            c->disabled();
        }
    }
    for (size_t i = 0; i < n; ++i) {
        if (i + kPassLookahead < n) prefetchComponent(all[i + kPassLookahead]);
        all[i]->destroyed();
    }
    // Coroutine frames go before the objects, finished or not: their locals may point into
    // components, and destroying them runs those locals' destructors. The functions in delayed_ go
    // first for the same reason.
    for (auto& s : sequences_)
        if (s->handle) s->handle.destroy();
    sequences_.clear();
    delayed_.clear();
    roots_.clear();
    frameTickers_.clear();
    physicsTickers_.clear();
    // Last, since the slots count as freed once roots_ has let go of the objects.
    tidyFreedMemory();
}

const Time& Scene::time() const { return app_->time(); }

GameObject& Scene::createObject(std::string name, GameObject* parent) {
    auto obj = std::make_unique<GameObject>(*this, std::move(name));
    GameObject& ref = *obj;
    // The object lives on the heap and just its owning pointer moves into the list, so `ref` stays
    // valid however much that list grows later.
    ref.parent_ = parent;
    (parent ? parent->children_ : roots_).push_back(std::move(obj));
    return ref;
}

// The depth counts nested builds: a builder that instantiates another template raises it to 2, and
// the inner call leaves its components in the batch. The hooks run when the outermost call brings
// it back to 0, by which time the root is parented and placed, so created() sees its final
// position.
GameObject& Scene::instantiate(const Template& tmpl, const Vec3& position, const Quat& rotation, GameObject* parent) {
    ++batchDepth_;
    GameObject& root = tmpl.build(*this);
    // Before the placement, because the position and rotation are world ones and have to be set
    // against the new parent.
    if (parent) root.setParent(parent, false);
    root.transform().setPosition(position);
    root.transform().setRotation(rotation);
    if (--batchDepth_ == 0) runBatchHooks();
    return root;
}

void Scene::completeBuiltSoFar() {
    if (batchDepth_ == 0) return;
    // While the hooks run, what they add is handled at once, as after a whole instantiate.
    const int depth = batchDepth_;
    // At depth 0 componentAttached() calls hooks directly, and an instantiate() inside a hook
    // completes by itself. The saved depth then lets the outer build go on batching.
    batchDepth_ = 0;
    runBatchHooks();
    batchDepth_ = depth;
}

// Two passes, so that created() has run on the whole batch before the first enabled(). A hook can
// rely on its neighbours in the hierarchy having been created, whatever their build order.
void Scene::runBatchHooks() {
    std::vector<Ref<Component>> batch;
    // Taken out first: a hook that instantiates something fills batch_ again and runs this method
    // again, which must not disturb the list being walked.
    batch.swap(batch_);
    // A big hierarchy built in one go is far bigger than the cache by now, its first objects long out of
    // it: both passes ask for the components (and their objects) a few ahead.
    const size_t n = batch.size();
    for (size_t i = 0; i < n; ++i) {
        if (i + kPassLookahead < n)
            if (Component* ahead = batch[i + kPassLookahead].get()) prefetchComponent(ahead);
        // A Ref is null if its component went away before its turn. createdCalled_ is set before
        // the hook, so a change of active state made inside created() already takes effect through
        // refreshComponent().
        if (Component* c = batch[i].get(); c && !c->destroying_) {
            c->createdCalled_ = true;
            c->created();
        }
    }
    for (size_t i = 0; i < n; ++i) {
        if (i + kPassLookahead < n)
            if (Component* ahead = batch[i + kPassLookahead].get()) {
                prefetchComponent(ahead);
                // Reading owner_ touches the component itself, hence the null check on `ahead`,
                // which the plain prefetch would not need.
                __builtin_prefetch(ahead->owner_);
            }
        if (Component* c = batch[i].get()) refreshComponent(*c, c->owner_->activeInHierarchy());
    }
    // Keep the list's memory for the next part of a build made in parts.
    if (batch_.empty()) {
        batch.clear();
        batch_.swap(batch);
    }
}

// Registers for ticks at once, even during a build. That is harmless, as the tick loops pass over
// a component until it has started and is live. The hooks either wait in the batch or run here,
// created() first.
void Scene::componentAttached(Component& c, bool ticksFrame, bool ticksPhysics) {
    c.ticksFrame_ = ticksFrame;
    c.ticksPhysics_ = ticksPhysics;
    if (ticksFrame) frameTickers_.push_back(&c);
    if (ticksPhysics) physicsTickers_.push_back(&c);
    if (batchDepth_ > 0) {
        batch_.push_back(Ref<Component>(c));
        return;
    }
    c.createdCalled_ = true;
    c.created();
    refreshComponent(c, c.owner_->activeInHierarchy());
}

// Brings the components of a whole subtree in line with its active state, parents before children.
// Components that a hook adds during the walk are not visited: componentAttached() sees to them.
void Scene::refreshActivation(GameObject& root) {
    // Copies (hooks may add components or children while we walk), kept on two stacks shared by the whole
    // walk: each object's entries sit above its parent's and go when it is done.
    struct Walk {
        Scene& scene;
        std::vector<Ref<Component>> comps;
        std::vector<Ref<GameObject>> kids;
        void operator()(GameObject& o, bool active) {
            // The range is walked by index because the recursion pushes onto the same vectors and
            // may move their storage. With 3 entries on the stack and 2 components here, this
            // object uses indices 3 and 4, then shrinks back to 3.
            const size_t firstComp = comps.size();
            for (auto& c : o.components_) comps.emplace_back(c.get());
            const size_t endComp = comps.size();
            for (size_t i = firstComp; i < endComp; ++i)
                if (Component* c = comps[i].get()) scene.refreshComponent(*c, active);
            comps.resize(firstComp);
            const size_t firstKid = kids.size();
            for (auto& k : o.children_) kids.emplace_back(k.get());
            const size_t endKid = kids.size();
            // An inactive parent makes everything below it inactive, whatever the children's own
            // activeSelf_ says.
            for (size_t i = firstKid; i < endKid; ++i)
                if (GameObject* g = kids[i].get()) (*this)(*g, active && g->activeSelf_);
            kids.resize(firstKid);
        }
    };
    Walk walk{*this, {}, {}};
    walk(root, root.activeInHierarchy());
}

// Compares what the component should be with liveEnabled_, what its hooks were last told, so
// enabled() and disabled() strictly alternate and a repeated call does nothing. The flag changes
// before the hook runs, so a hook that comes back here doesn't fire it twice.
void Scene::refreshComponent(Component& c, bool objectActive) {
    if (!c.createdCalled_ || c.destroying_) return;
    bool want = c.enabled_ && objectActive;
    if (want && !c.liveEnabled_) {
        c.liveEnabled_ = true;
        c.enabled();
        if (!c.startedCalled_) queueStart(c);
    } else if (!want && c.liveEnabled_) {
        c.liveEnabled_ = false;
        c.disabled();
    }
    // Sequences stop when the object goes inactive, not when just the component is disabled: with
    // enabled_ false on an active object they keep running.
    if (!objectActive) stopSequencesOf(c);
}

void Scene::queueStart(Component& c) {
    if (c.startQueued_ || c.startedCalled_) return;
    // With no start hook to wait for, the component counts as started right away and can tick
    // without passing through the queue.
    if (!c.needsStart_) {
        c.startedCalled_ = true;
        return;
    }
    c.startQueued_ = true;
    startQueue_.emplace_back(c);
}

// Repeats until the queue stays empty, so a component that is enabled by another's started() still
// starts in this same call, before the ticks.
void Scene::runStarts() {
    while (!startQueue_.empty()) {
        std::vector<Ref<Component>> queue;
        queue.swap(startQueue_);
        for (auto& r : queue) {
            Component* c = r.get();
            if (!c) continue;
            // Cleared before the checks: a component disabled while it waited is skipped now, and
            // can be queued again when it is next enabled.
            c->startQueued_ = false;
            if (c->startedCalled_ || c->destroying_ || !c->liveEnabled_) continue;
            c->startedCalled_ = true;
            c->started();
        }
    }
}

void Scene::frameBegin(float dt) {
    // By index: a system may add another (a members list made on first use).
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i].system->frameBegin(dt);
}

void Scene::physicsTick(float h) {
    ++tickDepth_;
    // The count is fixed up front, so a component added by a tick gets its first tick in a later
    // pass. Indexing stays valid if the list's storage moves.
    size_t n = physicsTickers_.size();
    for (size_t i = 0; i < n; ++i) {
        if (i + kTickLookahead < n) prefetchComponent(physicsTickers_[i + kTickLookahead]);
        Component* c = physicsTickers_[i];
        if (c && c->startedCalled_ && c->liveEnabled_ && !c->destroying_) c->physicsTick(h);
    }
    --tickDepth_;
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i].system->physicsStep(h);
    // Nulled entries are removed once no tick loop is running, since erasing would shift the
    // indices of one in progress. One flag serves both lists, so both are cleaned.
    if (tickersDirty_ && tickDepth_ == 0) {
        std::erase(physicsTickers_, nullptr);
        std::erase(frameTickers_, nullptr);
        tickersDirty_ = false;
    }
}

void Scene::frameTick(float dt) {
    ++tickDepth_;
    size_t n = frameTickers_.size();
    for (size_t i = 0; i < n; ++i) {
        if (i + kTickLookahead < n) prefetchComponent(frameTickers_[i + kTickLookahead]);
        Component* c = frameTickers_[i];
        if (c && c->startedCalled_ && c->liveEnabled_ && !c->destroying_) c->frameTick(dt);
    }
    --tickDepth_;
    if (tickersDirty_ && tickDepth_ == 0) {
        std::erase(physicsTickers_, nullptr);
        std::erase(frameTickers_, nullptr);
        tickersDirty_ = false;
    }
}

void Scene::addDelayedCall(Component& c, std::function<void()> fn, float delay, std::string_view name) {
    // A negative delay counts as 0. The rising order number settles ties, so calls due at the same
    // time run in the order they were added.
    delayed_.push_back({Ref<Component>(c), std::move(fn), time().time + std::max(0.0f, delay), delayedOrder_++,
                        std::string(name)});
}

bool Scene::hasDelayedCall(const Component& c, std::string_view name) const {
    return std::any_of(delayed_.begin(), delayed_.end(),
                       [&](const DelayedCall& d) { return d.owner.get() == &c && d.name == name; });
}

void Scene::cancelDelayedCalls(const Component& c, std::string_view name, bool all) {
    std::erase_if(delayed_, [&](const DelayedCall& d) { return d.owner.get() == &c && (all || d.name == name); });
}

// Due calls are moved out before the first one runs, so a function may add or cancel calls freely;
// one added with delay 0 waits for the next run. At time 2, calls due at 1.5 (order 3), 1.5 (order
// 1) and 2.5 give order 1, then order 3, and the last stays.
void Scene::runDelayedCalls() {
    double now = time().time + kTimeEpsilon;
    auto notDue = std::stable_partition(delayed_.begin(), delayed_.end(), [&](const DelayedCall& d) {
        // Calls whose owner is gone are taken out too, and dropped below without running.
        return d.due > now && d.owner;
    });
    std::vector<DelayedCall> due(std::make_move_iterator(notDue), std::make_move_iterator(delayed_.end()));
    delayed_.erase(notDue, delayed_.end());
    std::sort(due.begin(), due.end(),
              [](const DelayedCall& a, const DelayedCall& b) { return a.due != b.due ? a.due < b.due : a.order < b.order; });
    for (auto& d : due) {
        Component* c = d.owner.get();
        if (c && !c->destroying_) d.fn();
    }
}

// Takes over the coroutine frame and runs it at once up to its first suspension; resumeSequences()
// carries it on from there. If it can't be started, the frame has to be destroyed here, as nothing
// else owns it any more.
void Scene::startSequence(Component& c, Sequence s) {
    Sequence::Handle h = s.release();
    if (!h) return;
    if (!c.owner_->activeInHierarchy() || c.destroying_) {
        log::error("Sequence couldn't be started because the game object '" + c.owner_->name() + "' is inactive");
        h.destroy();
        return;
    }
    h.promise().clock = &time();
    auto entry = std::make_unique<SequenceEntry>();
    entry->owner = Ref<Component>(c);
    entry->handle = h;
    // Stays valid across the resume: the sequence may start others and make sequences_ reallocate,
    // but the entry itself is on the heap.
    SequenceEntry* e = entry.get();
    sequences_.push_back(std::move(entry));
    // Marks the frame as being on the call stack. A coroutine must be neither resumed nor
    // destroyed while it runs, so resumeSequences() and sweepSequences() both pass over it.
    e->running = true;
    h.resume();
    e->running = false;
    if (h.done()) e->finished = true;
}

void Scene::stopSequencesOf(const Component& c) {
    // Just marks them, because a sequence may be stopping itself, for instance by deactivating its
    // own object. sweepSequences() destroys the frames later.
    for (auto& s : sequences_)
        if (s->owner.get() == &c) s->finished = true;
}

void Scene::resumeSequences() {
    // Sequences started during this loop have already run their first part, so they wait for the
    // next call.
    size_t n = sequences_.size();
    for (size_t i = 0; i < n; ++i) {
        SequenceEntry* e = sequences_[i].get();
        if (e->finished || e->running) continue;
        Component* c = e->owner.get();
        if (!c || c->destroying_) {
            e->finished = true;
            continue;
        }
        if (!e->handle.promise().due()) continue;
        e->running = true;
        e->handle.resume();
        e->running = false;
        if (e->handle.done()) e->finished = true;
    }
    sweepSequences();
}

void Scene::sweepSequences() {
    std::erase_if(sequences_, [](const std::unique_ptr<SequenceEntry>& e) {
        if (!e->finished || e->running) return false;
        e->handle.destroy();
        return true;
    });
}

void Scene::destroy(GameObject& object, float delay) {
    // The entry names either an object or a component, the other Ref staying empty. Queuing the
    // same target twice is harmless: by the second entry its Ref is null.
    pendingDestroy_.push_back({Ref<GameObject>(object), {}, time().time + std::max(0.0f, delay)});
}

void Scene::destroy(Component& component, float delay) {
    pendingDestroy_.push_back({{}, Ref<Component>(component), time().time + std::max(0.0f, delay)});
}

void Scene::flushDestroyed() {
    double now = time().time + kTimeEpsilon;
    bool destroyedAny = false;
    // Disabled() and destroyed() hooks may queue more destruction. Going round until nothing is
    // due removes those in the same flush, and working on a copy leaves pendingDestroy_ free to
    // grow.
    for (;;) {
        // An entry is kept if it is due later and its target still exists; entries for targets
        // already gone are cleared out with the due ones.
        auto notDue = std::stable_partition(pendingDestroy_.begin(), pendingDestroy_.end(),
                                            [&](const PendingDestroy& p) { return p.due > now && (p.object || p.component); });
        if (notDue == pendingDestroy_.end()) break;
        std::vector<PendingDestroy> due(notDue, pendingDestroy_.end());
        pendingDestroy_.erase(notDue, pendingDestroy_.end());
        destroyedAny = true;
        for (auto& p : due) {
            if (GameObject* o = p.object.get()) destroyObjectNow(*o);
            else if (Component* c = p.component.get()) destroyComponentNow(*c);
        }
    }
    sweepSequences();
    if (destroyedAny) tidyFreedMemory();  // after a level is destroyed, the next is built in its memory
}

// Lists a subtree's components, an object's own before its children's, and marks everything as
// being destroyed before any hook runs. From then on the ticks, starts and activation changes
// leave them alone.
void Scene::collectTeardown(GameObject& o, std::vector<Component*>& out) {
    o.destroying_ = true;
    for (auto& c : o.components_) {
        c->destroying_ = true;
        out.push_back(c.get());
    }
    const size_t n = o.children_.size();
    for (size_t i = 0; i < n; ++i) {
        if (i + 1 < n) __builtin_prefetch(o.children_[i + 1].get());
        collectTeardown(*o.children_[i], out);
    }
}

// Removes the raw pointers and pending work that would outlive the component, so it has to run
// before the memory is freed. Ticker entries are nulled in place to keep order and indices; the
// next tick pass compacts them.
void Scene::forgetComponent(Component& c) {
    if (c.ticksFrame_)
        for (auto& t : frameTickers_)
            if (t == &c) t = nullptr;
    if (c.ticksPhysics_)
        for (auto& t : physicsTickers_)
            if (t == &c) t = nullptr;
    tickersDirty_ = tickersDirty_ || c.ticksFrame_ || c.ticksPhysics_;
    stopSequencesOf(c);
    cancelDelayedCalls(c, {}, true);
}

void Scene::destroyObjectNow(GameObject& o) {
    if (o.destroying_) return;
    // One step for the whole subtree: users of the count compare it for change, not for size.
    ++destructions_;
    std::vector<Component*> comps;
    collectTeardown(o, comps);
    for (Component* c : comps)
        if (c->liveEnabled_) {
            c->liveEnabled_ = false;
            c->disabled();
        }
    for (Component* c : comps) c->destroyed();
    for (Component* c : comps) forgetComponent(*c);
    // Destroy the finished frames now: they may point into the components about to go.
    sweepSequences();
    auto& holderList = o.parent_ ? o.parent_->children_ : roots_;
    auto it = std::find_if(holderList.begin(), holderList.end(), [&](auto& p) { return p.get() == &o; });
    if (it == holderList.end()) return;
    std::unique_ptr<GameObject> doomed = std::move(*it);
    // The object leaves its parent's list before it is freed, so destructors that look at the
    // hierarchy find no half-destroyed entry in it.
    holderList.erase(it);
    doomed.reset();
}

// The same steps as for an object, in the same order, for one component; its owner and siblings
// stay.
void Scene::destroyComponentNow(Component& c) {
    if (c.destroying_) return;
    ++destructions_;
    c.destroying_ = true;
    if (c.liveEnabled_) {
        c.liveEnabled_ = false;
        c.disabled();
    }
    c.destroyed();
    forgetComponent(c);
    sweepSequences();
    auto& list = c.owner_->components_;
    auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == &c; });
    if (it != list.end()) {
        std::unique_ptr<Component> doomed = std::move(*it);
        list.erase(it);
    }
}

GameObject* Scene::findObject(std::string_view name, bool includeInactive) const {
    GameObject* found = nullptr;
    for (auto& r : roots_) {
        r->visit(includeInactive, [&](const GameObject& o) {
            if (o.name() == name) found = const_cast<GameObject*>(&o);
            // The walk goes on while nothing is found; the check after it stops the loop over the
            // roots as well.
            return found == nullptr;
        });
        if (found) break;
    }
    return found;
}

// For "A/B/C", `first` is "A" and the root is asked for "B/C". Roots may share a name, so one
// without the rest of the path doesn't end the search. Without a slash the whole path is the
// root's name.
GameObject* Scene::findPath(std::string_view path) const {
    size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    for (auto& r : roots_) {
        if (r->name() != first) continue;
        if (slash == std::string_view::npos) return r.get();
        if (GameObject* g = r->find(path.substr(slash + 1))) return g;
    }
    return nullptr;
}

}  // namespace engine
