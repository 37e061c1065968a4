#pragma once
// Engine-internal: where Bullet keeps its objects. Only the physics sources include it.
#include <cstddef>

namespace engine {
class ObjectPool;
}

namespace engine::physics_detail {

// Bullet's objects of a crowd (each body's shapes, parts and the tree of their bounds) are read every step.
// From the general heap they lie on small pages among everything else, and a big crowd's step waits on TLB
// misses; from the object pool they lie on huge pages, next to the game objects made with them. Called
// before the first world is made (once is enough). A block Bullet made before still goes back to the heap.
void keepBulletInObjectPool();

// The two halves of that allocator, on a given pool.
void* allocateInPool(ObjectPool& pool, size_t size, int alignment);
void freeInPool(ObjectPool& pool, void* block);

}  // namespace engine::physics_detail
