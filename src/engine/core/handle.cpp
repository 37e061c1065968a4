/*
 * Recycles table slots for objects: acquire fills a slot and returns its index and generation, and
 * release raises the generation so that older copies of the handle stop matching.
 */
#include "engine/core/handle.h"

#include <cstdint>

namespace engine {

std::vector<HandleTable::Slot>& HandleTable::slots() {
    // Built on first use, so objects constructed during static initialisation already find a
    // table.
    static std::vector<Slot> s;
    return s;
}

std::vector<uint32_t>& HandleTable::freeList() {
    static std::vector<uint32_t> f;
    return f;
}

size_t& HandleTable::releasedSinceTidy() {
    static size_t n = 0;
    return n;
}

HandleTable::Handle HandleTable::acquire(Object* object) {
    auto& s = slots();
    auto& f = freeList();
    uint32_t index;
    if (!f.empty()) {
        index = f.back();
        f.pop_back();
    } else {
        index = static_cast<uint32_t>(s.size());
        s.push_back({});
    }
    s[index].object = object;
    return {index, s[index].generation};
}

void HandleTable::release(Handle h) {
    auto& s = slots();
    // A handle released twice fails the generation test, so its slot enters the free list once.
    if (h.index >= s.size() || s[h.index].generation != h.generation) return;
    s[h.index].object = nullptr;
    // Skip 0 on wrap-around so an empty handle never matches.
    if (++s[h.index].generation == 0) s[h.index].generation = 1;
    freeList().push_back(h.index);
    ++releasedSinceTidy();
}

void HandleTable::tidy() {
    constexpr size_t kTidyAfter = 4096;
    if (releasedSinceTidy() < kTidyAfter) return;
    releasedSinceTidy() = 0;
    auto& f = freeList();
    std::vector<uint8_t> isFree(slots().size(), 0);
    for (uint32_t i : f) isFree[i] = 1;
    f.clear();
    // Pushed from high to low because acquire takes from the back: free slots 2, 5 and 7 are
    // stored as 7, 5, 2, and slot 2 goes out next.
    for (size_t i = isFree.size(); i-- > 0;)
        if (isFree[i]) f.push_back(static_cast<uint32_t>(i));
}

}  // namespace engine
