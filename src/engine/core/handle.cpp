#include "engine/core/handle.h"

namespace engine {

std::vector<HandleTable::Slot>& HandleTable::slots() {
    static std::vector<Slot> s;
    return s;
}

std::vector<uint32_t>& HandleTable::freeList() {
    static std::vector<uint32_t> f;
    return f;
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
    if (h.index >= s.size() || s[h.index].generation != h.generation) return;
    s[h.index].object = nullptr;
    // Skip 0 on wrap-around so an empty handle never matches.
    if (++s[h.index].generation == 0) s[h.index].generation = 1;
    freeList().push_back(h.index);
}

}  // namespace engine
