#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/handle.h"
#include "engine/core/sequence.h"

namespace engine {

class App;
class GameObject;
class Scene;
class Transform;
class Collider;
struct Collision;
struct MoverHit;

// A piece of behaviour on a game object. The scene calls the hooks; game code never does.
class Component : public Object {
public:
    ~Component() override = default;

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    Scene& scene() const;
    App& app() const;

    bool isEnabled() const { return enabled_; }
    void setEnabled(bool on);
    // Enabled, and its object active in the hierarchy.
    bool isActiveAndEnabled() const;

    template <class T>
    T* getComponent() const;

    // Calls `method` on this component after `delay` game seconds, unless this component is destroyed first.
    template <class T>
    void invoke(void (T::*method)(), float delay, std::string_view name) {
        T* self = static_cast<T*>(this);
        invokeFn([self, method] { (self->*method)(); }, delay, name);
    }
    void invokeFn(std::function<void()> fn, float delay, std::string_view name);
    bool isInvoking(std::string_view name) const;
    void cancelInvoke(std::string_view name);
    void cancelAllInvokes();

    // Runs the sequence until its first wait; it ends with this component or its object's deactivation.
    void startSequence(Sequence sequence);
    void stopAllSequences();

    // Hooks, called by the scene only. Overrides must be public: the scene detects which ticks a class
    // overrides, and visits only those.
    virtual void created() {}
    virtual void enabled() {}
    virtual void disabled() {}
    virtual void started() {}
    virtual void frameTick(float dt) { (void)dt; }
    virtual void physicsTick(float h) { (void)h; }
    virtual void destroyed() {}
    virtual void triggerEntered(Collider& other) { (void)other; }
    virtual void collided(const Collision& collision) { (void)collision; }
    virtual void moverHit(const MoverHit& hit) { (void)hit; }
    // Its object has just been moved to another parent (GameObject::setParent).
    virtual void parentChanged() {}

private:
    friend class GameObject;
    friend class Scene;
    friend class ComponentHooks;
    template <class T>
    friend class Members;
    static constexpr size_t kNoSlot = static_cast<size_t>(-1);

    GameObject* owner_ = nullptr;
    bool enabled_ = true;
    bool createdCalled_ = false;
    bool startedCalled_ = false;
    bool startQueued_ = false;
    bool liveEnabled_ = false;  // enabled() has been called and disabled() not since
    bool destroying_ = false;
    bool ticksFrame_ = false;
    bool ticksPhysics_ = false;
    // It has a started() or ticks: its start waits for the frame's start pass. Without either, its first
    // enable is all its start, and a crowd of such parts stays out of that pass.
    bool needsStart_ = true;
    size_t memberSlot_ = kNoSlot;  // where this sits in its kind's Members, while it is one
};

// Lets engine subsystems (physics, UI) deliver hook calls without making them public to game code.
class ComponentHooks {
public:
    static void triggerEntered(Component& c, Collider& other) { c.triggerEntered(other); }
    static void collided(Component& c, const Collision& col) { c.collided(col); }
    static void moverHit(Component& c, const MoverHit& hit) { c.moverHit(hit); }
};

}  // namespace engine
