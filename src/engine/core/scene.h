#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/core/template.h"
#include "engine/core/time.h"

namespace engine {

class App;

// Something a scene runs besides its components: the physics world steps after the physics ticks, the UI
// dispatches input, and so on.
class SceneSystem {
public:
    virtual ~SceneSystem() = default;
    // After every component's physicsTick of one step.
    virtual void physicsStep(float h) { (void)h; }
    // Before the physics ticks of a frame (input dispatch).
    virtual void frameBegin(float dt) { (void)dt; }
};

class Scene {
public:
    Scene(App& app, std::string name, int buildIndex);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    App& app() const { return *app_; }
    const Time& time() const;
    const std::string& name() const { return name_; }
    int buildIndex() const { return buildIndex_; }

    GameObject& createObject(std::string name, GameObject* parent = nullptr);
    // Builds the template and places its root at a world position and rotation (under `parent` if given).
    // The hierarchy's created() hooks run once it is complete, then enabled() for the active parts.
    GameObject& instantiate(const Template& tmpl, const Vec3& position, const Quat& rotation,
                            GameObject* parent = nullptr);
    GameObject& instantiate(const Template& tmpl) { return instantiate(tmpl, Vec3(0.0f), kIdentityQuat); }
    // Called by a template's builder: runs the hooks of everything it has built so far, as instantiate does
    // at the end (created() in build order, then enabled() for the active parts). A builder of a large
    // hierarchy calls it after each finished part (a level after each placed zombie), so a part's hooks
    // meet its memory while it is still in the cache. Set a part's active state before calling it. Outside
    // a build it does nothing.
    void completeBuiltSoFar();

    // Removes the object and its subtree at the end of the frame in which `delay` game seconds have passed.
    void destroy(GameObject& object, float delay = 0.0f);
    void destroy(Component& component, float delay = 0.0f);

    const std::vector<std::unique_ptr<GameObject>>& roots() const { return roots_; }
    // First object with this name anywhere in the scene, in hierarchy order.
    GameObject* findObject(std::string_view name, bool includeInactive = false) const;
    // By a "/"-separated path from the scene root.
    GameObject* findPath(std::string_view path) const;
    template <class T>
    T* findComponent(bool includeInactive = false) const {
        for (auto& r : roots_)
            if (T* t = r->getComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> findComponents(bool includeInactive = false) const {
        std::vector<T*> out;
        for (auto& r : roots_) {
            auto part = r->getComponentsInChildren<T>(includeInactive);
            out.insert(out.end(), part.begin(), part.end());
        }
        return out;
    }
    size_t objectCount() const { return objectCount_; }
    // Changes whenever an object moves to another parent (or place among its siblings).
    uint64_t hierarchyVersion() const { return hierarchyVersion_; }
    // Counts the game objects and components destroyed so far: what a Ref gave when the count was the same is
    // still there, so a component reaching the same ones every frame (an animator's limbs) looks them up only
    // after a change.
    uint64_t destructions() const { return destructions_; }
    // Set while the scene is destroyed: every component is being disabled, so none need rearranging.
    bool tearingDown() const { return tearingDown_; }

    template <class T>
    T& addSystem(std::unique_ptr<T> system) {
        T& ref = *system;
        systems_.push_back({std::type_index(typeid(T)), std::move(system)});
        return ref;
    }
    template <class T>
    T* system() const {
        for (auto& s : systems_)
            if (s.type == std::type_index(typeid(T))) return static_cast<T*>(s.system.get());
        return nullptr;
    }

    // Frame phases, run by App in this order.
    void frameBegin(float dt);
    void runStarts();
    void physicsTick(float h);
    void frameTick(float dt);
    void runDelayedCalls();
    void resumeSequences();
    void flushDestroyed();

private:
    friend class GameObject;
    friend class Component;

    struct DelayedCall {
        Ref<Component> owner;
        std::function<void()> fn;
        double due;
        uint64_t order;
        std::string name;
    };
    struct SequenceEntry {
        Ref<Component> owner;
        Sequence::Handle handle;
        bool running = false;
        bool finished = false;
    };
    struct PendingDestroy {
        Ref<GameObject> object;
        Ref<Component> component;
        double due;
    };
    struct SystemEntry {
        std::type_index type;
        std::unique_ptr<SceneSystem> system;
    };

    void componentAttached(Component& c, bool ticksFrame, bool ticksPhysics);
    void refreshActivation(GameObject& root);
    void refreshComponent(Component& c, bool objectActive);
    void queueStart(Component& c);
    void destroyObjectNow(GameObject& o);
    void destroyComponentNow(Component& c);
    void collectTeardown(GameObject& o, std::vector<Component*>& out);
    void forgetComponent(Component& c);
    void stopSequencesOf(const Component& c);
    void sweepSequences();
    void addDelayedCall(Component& c, std::function<void()> fn, float delay, std::string_view name);
    bool hasDelayedCall(const Component& c, std::string_view name) const;
    void cancelDelayedCalls(const Component& c, std::string_view name, bool all);
    void startSequence(Component& c, Sequence s);
    void detach(GameObject& o, std::unique_ptr<GameObject>& holder);

    App* app_;
    std::string name_;
    int buildIndex_;
    std::vector<std::unique_ptr<GameObject>> roots_;
    size_t objectCount_ = 0;
    uint64_t hierarchyVersion_ = 1;
    uint64_t destructions_ = 0;
    void runBatchHooks();
    int batchDepth_ = 0;
    std::vector<Ref<Component>> batch_;
    std::vector<Ref<Component>> startQueue_;
    std::vector<Component*> frameTickers_;
    std::vector<Component*> physicsTickers_;
    bool tickersDirty_ = false;
    int tickDepth_ = 0;
    std::vector<DelayedCall> delayed_;
    uint64_t delayedOrder_ = 0;
    std::vector<std::unique_ptr<SequenceEntry>> sequences_;
    std::vector<PendingDestroy> pendingDestroy_;
    std::vector<SystemEntry> systems_;
    bool tearingDown_ = false;
};

}  // namespace engine
