#include "engine/physics/bullet_memory.h"

#include <LinearMath/btAlignedAllocator.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "engine/core/object_pool.h"

namespace engine::physics_detail {

namespace {

// Kept just before each block: what to hand back to the pool. The tag lies where Bullet's own allocator keeps
// the upper half of the heap address of its blocks, which in user space never reads as the tag.
struct Header {
    uint64_t bytes;   // taken from the pool
    uint32_t offset;  // from the start of what was taken to the block
    uint32_t tag;
};
static_assert(sizeof(Header) == ObjectPool::kGranule);
constexpr uint32_t kTag = 0xB5A1C0DEu;

#if UT_OBJECT_POOL
void* allocateShared(size_t size, int alignment) { return allocateInPool(ObjectPool::shared(), size, alignment); }
void freeShared(void* block) { freeInPool(ObjectPool::shared(), block); }
#endif

}  // namespace

void* allocateInPool(ObjectPool& pool, size_t size, int alignment) {
    // Pool blocks start on a granule; a larger alignment takes the room to move up to it.
    const size_t align = std::max<size_t>(alignment > 0 ? static_cast<size_t>(alignment) : 1, ObjectPool::kGranule);
    const size_t bytes = size + sizeof(Header) + (align - ObjectPool::kGranule);
    char* base = static_cast<char*>(pool.allocate(bytes));
    const uintptr_t first = reinterpret_cast<uintptr_t>(base) + sizeof(Header);
    char* block = base + ((first + align - 1) / align * align - reinterpret_cast<uintptr_t>(base));
    Header* h = reinterpret_cast<Header*>(block) - 1;
    h->bytes = bytes;
    h->offset = static_cast<uint32_t>(block - base);
    h->tag = kTag;
    return block;
}

void freeInPool(ObjectPool& pool, void* block) {
    if (!block) return;
    const Header* h = static_cast<const Header*>(block) - 1;
    if (h->tag != kTag) {
        // Made by Bullet's own allocator, which keeps the heap block's address just before it.
        std::free(*(static_cast<void**>(block) - 1));
        return;
    }
    const uint64_t bytes = h->bytes;
    pool.deallocate(static_cast<char*>(block) - h->offset, bytes);
}

void keepBulletInObjectPool() {
#if UT_OBJECT_POOL
    static const bool kept = (btAlignedAllocSetCustomAligned(allocateShared, freeShared), true);
    (void)kept;
#endif
}

}  // namespace engine::physics_detail
