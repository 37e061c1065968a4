#pragma once
// Memory for game objects and components. A crowd is tens of thousands of small objects that every frame
// visits; from the general heap they lie on thousands of 4 KiB pages among everything else, and a frame
// spends its time on TLB and cache misses. The pool carves them, in the order they are made, from large
// blocks the kernel is asked to back with huge pages, and reuses a freed slot for the next object of its
// size class. After a teardown (tidy()) the freed slots go out in address order, so a level built over
// the last one's memory lies in the order it is built, as the first one did.
#include <array>
#include <cstddef>
#include <mutex>
#include <new>
#include <vector>

// Under AddressSanitizer objects come from the ordinary heap, so it sees every use after free.
#if defined(__SANITIZE_ADDRESS__)
#define UT_OBJECT_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define UT_OBJECT_POOL 0
#endif
#endif
#ifndef UT_OBJECT_POOL
#define UT_OBJECT_POOL 1
#endif

namespace engine {

class ObjectPool {
public:
    // Sizes up to this come from the pool (rounded up to kGranule); larger ones from the general heap.
    static constexpr size_t kLargest = 2048;
    static constexpr size_t kGranule = 16;

    explicit ObjectPool(size_t blockBytes = size_t{4} << 20);
    ~ObjectPool();
    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;

    // The pool every game object and component is made in (never destroyed: objects may outlive statics).
    static ObjectPool& shared();

    // Aligned to kGranule. `size` must be given again, unchanged, to deallocate.
    void* allocate(size_t size);
    void deallocate(void* p, size_t size);

    // Puts the freed slots in address order, lowest out first, once many have been freed since the last
    // time, at least half of those now spare (a scene's teardown, a level destroyed); otherwise does nothing. The next level built then takes
    // its memory in order: it reads far faster than slots handed out in the order they were freed, which
    // after a few loads of a level is scattered.
    void tidy();

    size_t blockCount() const;
    // Slots of this size class waiting for reuse.
    size_t spareCount(size_t size) const;

    // Freed since the last tidy before tidy() sorts.
    static constexpr size_t kTidyAfter = 4096;

private:
    static size_t classOf(size_t size) { return (size + kGranule - 1) / kGranule; }
    void newBlock();

    size_t blockBytes_;
    mutable std::mutex mutex_;
    char* cursor_ = nullptr;
    char* end_ = nullptr;
    struct Block {
        void* base;
        size_t bytes;
        bool mapped;
    };
    std::vector<Block> blocks_;
    // Freed slots per size class, the next out at the back. An array rather than a list threaded through
    // the slots: sorting it, or asking for the next few, reads none of that memory.
    std::array<std::vector<void*>, kLargest / kGranule + 1> free_{};
    size_t freedSinceTidy_ = 0;
    size_t spareTotal_ = 0;
};

// For the small arrays an object reads every frame (an animator's targets and poses): from the pool, they
// lie next to the objects made at the same time instead of anywhere on the heap.
template <class T>
struct PoolAllocator {
    static_assert(alignof(T) <= ObjectPool::kGranule, "the pool aligns to its granule only");
    using value_type = T;
    PoolAllocator() = default;
    template <class U>
    PoolAllocator(const PoolAllocator<U>&) {}
    T* allocate(std::size_t n) {
#if UT_OBJECT_POOL
        return static_cast<T*>(ObjectPool::shared().allocate(n * sizeof(T)));
#else
        return static_cast<T*>(::operator new(n * sizeof(T)));
#endif
    }
    void deallocate(T* p, std::size_t n) {
#if UT_OBJECT_POOL
        ObjectPool::shared().deallocate(p, n * sizeof(T));
#else
        (void)n;
        ::operator delete(p);
#endif
    }
    template <class U>
    bool operator==(const PoolAllocator<U>&) const {
        return true;
    }
};

template <class T>
using PoolVector = std::vector<T, PoolAllocator<T>>;

}  // namespace engine
