#include "engine/core/object_pool.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <new>
#include <sys/mman.h>

namespace engine {

namespace {
constexpr size_t kHugePage = size_t{2} << 20;
// How many slots ahead an allocation asks for.
constexpr size_t kAhead = 8;
// From how many spare slots tidy() sorts by digits rather than by comparisons.
constexpr size_t kRadixFrom = 1024;

// Ascending, least significant digit first; a digit that all keys share is skipped (the high bits of
// addresses in one pool mostly are).
void sortByDigits(std::vector<uintptr_t>& keys, std::vector<uintptr_t>& scratch) {
    constexpr unsigned kBits = 11;
    constexpr size_t kBuckets = size_t{1} << kBits;
    scratch.resize(keys.size());
    uintptr_t differ = 0;
    for (uintptr_t k : keys) differ |= k ^ keys[0];
    for (unsigned shift = 0; shift < 8 * sizeof(uintptr_t); shift += kBits) {
        if (((differ >> shift) & (kBuckets - 1)) == 0) continue;
        size_t count[kBuckets] = {};
        for (uintptr_t k : keys) ++count[(k >> shift) & (kBuckets - 1)];
        size_t at = 0;
        for (size_t& c : count) {
            const size_t n = c;
            c = at;
            at += n;
        }
        for (uintptr_t k : keys) scratch[count[(k >> shift) & (kBuckets - 1)]++] = k;
        keys.swap(scratch);
    }
}
}

ObjectPool::ObjectPool(size_t blockBytes) : blockBytes_(blockBytes < kLargest ? kLargest : blockBytes) {}

ObjectPool::~ObjectPool() {
    for (const Block& b : blocks_) {
        if (b.mapped)
            munmap(b.base, b.bytes);
        else
            std::free(b.base);
    }
}

ObjectPool& ObjectPool::shared() {
    static ObjectPool* pool = new ObjectPool();
    return *pool;
}

void ObjectPool::newBlock() {
    // Mapped with room to start on a huge-page boundary, the ends trimmed, so whole huge pages can back it.
    const size_t bytes = (blockBytes_ + kHugePage - 1) / kHugePage * kHugePage;
    void* raw = mmap(nullptr, bytes + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw != MAP_FAILED) {
        const auto start = reinterpret_cast<uintptr_t>(raw);
        const uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
        if (aligned > start) munmap(raw, aligned - start);
        const uintptr_t tail = aligned + bytes;
        const uintptr_t rawEnd = start + bytes + kHugePage;
        if (rawEnd > tail) munmap(reinterpret_cast<void*>(tail), rawEnd - tail);
        void* base = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
        madvise(base, bytes, MADV_HUGEPAGE);  // a hint: without it the block works on small pages
#endif
        blocks_.push_back({base, bytes, true});
        cursor_ = static_cast<char*>(base);
        end_ = cursor_ + bytes;
        return;
    }
    // No mapping to be had: an ordinary heap block still keeps the objects together.
    void* base = std::aligned_alloc(kGranule, bytes);
    if (!base) throw std::bad_alloc();
    blocks_.push_back({base, bytes, false});
    cursor_ = static_cast<char*>(base);
    end_ = cursor_ + bytes;
}

void* ObjectPool::allocate(size_t size) {
    if (size == 0) size = 1;
    if (size > kLargest) return ::operator new(size);
    const size_t c = classOf(size);
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<void*>& spare = free_[c];
    if (!spare.empty()) {
        void* slot = spare.back();
        spare.pop_back();
        --spareTotal_;
        // After a teardown the slots are long out of the cache: ask for one a few ahead now rather than wait
        // on each in turn.
        if (spare.size() > kAhead) __builtin_prefetch(spare[spare.size() - 1 - kAhead], 1);
        return slot;
    }
    const size_t bytes = c * kGranule;
    if (static_cast<size_t>(end_ - cursor_) < bytes) newBlock();
    void* p = cursor_;
    cursor_ += bytes;
    return p;
}

void ObjectPool::deallocate(void* p, size_t size) {
    if (!p) return;
    if (size == 0) size = 1;
    if (size > kLargest) {
        ::operator delete(p);
        return;
    }
    const size_t c = classOf(size);
    std::lock_guard<std::mutex> lock(mutex_);
    try {
        free_[c].push_back(p);
        ++freedSinceTidy_;
        ++spareTotal_;
    } catch (const std::bad_alloc&) {
        // No memory to note it in: the slot is left unused rather than the program ended.
    }
}

void ObjectPool::tidy() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Play's churn (shots, particles) frees a few thousand slots now and then; it takes a teardown, which
    // frees most of what is spare, to be worth a sort.
    if (freedSinceTidy_ < kTidyAfter || 2 * freedSinceTidy_ < spareTotal_) return;
    freedSinceTidy_ = 0;
    std::vector<uintptr_t> keys, scratch;
    for (std::vector<void*>& spare : free_) {
        // Highest first, so the lowest is at the back, taken next.
        if (spare.size() < kRadixFrom) {
            std::sort(spare.begin(), spare.end(), std::greater<void*>());
            continue;
        }
        // A level's worth is a hundred thousand slots: by digits of the address, a few passes over them.
        keys.resize(spare.size());
        for (size_t i = 0; i < spare.size(); ++i) keys[i] = ~reinterpret_cast<uintptr_t>(spare[i]);
        sortByDigits(keys, scratch);
        for (size_t i = 0; i < spare.size(); ++i) spare[i] = reinterpret_cast<void*>(~keys[i]);
    }
}

size_t ObjectPool::blockCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return blocks_.size();
}

size_t ObjectPool::spareCount(size_t size) const {
    if (size == 0) size = 1;
    if (size > kLargest) return 0;
    std::lock_guard<std::mutex> lock(mutex_);
    return free_[classOf(size)].size();
}

}  // namespace engine
