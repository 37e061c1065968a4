#pragma once
// Generation-checked handles: a Ref reads as empty once the object it named is destroyed.
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "engine/core/object_pool.h"

namespace engine {

class Object;

class HandleTable {
public:
    struct Handle {
        uint32_t index = 0;
        uint32_t generation = 0;  // 0 never names a live object
    };
    static Handle acquire(Object* object);
    static void release(Handle h);
    // Puts the free slots in index order, lowest out first, once many have been released since the last
    // time; as ObjectPool::tidy, after a teardown: the next level's objects then take neighbouring slots
    // in the order they are made instead of slots scattered over the table.
    static void tidy();
    static Object* lookup(Handle h) {
        auto& s = slots();
        if (h.generation == 0 || h.index >= s.size()) return nullptr;
        const Slot& slot = s[h.index];
        return slot.generation == h.generation ? slot.object : nullptr;
    }

private:
    struct Slot {
        Object* object = nullptr;
        uint32_t generation = 1;
    };
    static std::vector<Slot>& slots();
    static std::vector<uint32_t>& freeList();
    static size_t& releasedSinceTidy();
};

// Base of everything a Ref can name (game objects and components).
class Object {
public:
    Object() : handle_(HandleTable::acquire(this)) {}
    virtual ~Object() { HandleTable::release(handle_); }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    HandleTable::Handle handle() const { return handle_; }

#if UT_OBJECT_POOL
    // Game objects and components live in the object pool, close together.
    static void* operator new(std::size_t size) { return ObjectPool::shared().allocate(size); }
    static void operator delete(void* p, std::size_t size) { ObjectPool::shared().deallocate(p, size); }
    static void* operator new(std::size_t size, std::align_val_t a) { return ::operator new(size, a); }
    static void operator delete(void* p, std::size_t size, std::align_val_t a) {
        (void)size;
        ::operator delete(p, a);
    }
#endif

private:
    HandleTable::Handle handle_;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : handle_(target ? static_cast<const Object*>(target)->handle() : HandleTable::Handle{}) {}
    Ref(T& target) : handle_(static_cast<const Object&>(target).handle()) {}
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
    Ref(const Ref<U>& other) : Ref(other.get()) {}

    T* get() const { return static_cast<T*>(HandleTable::lookup(handle_)); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const {
        return handle_.index == o.handle_.index && handle_.generation == o.handle_.generation;
    }
    bool operator==(const T* p) const { return get() == p; }
    void reset() { handle_ = {}; }

private:
    HandleTable::Handle handle_;
};

}  // namespace engine
