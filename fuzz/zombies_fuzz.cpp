// content/zombies.json's text through the zombie kinds loader.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "content/zombie_templates.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<content::ZombieKind> kinds;
    std::string error;
    const bool ok = content::parseZombiesText(fuzz::text(data, size), "zombies.json", kinds, error);
    fuzz::expectOutcome(ok, error);
    if (ok) {
        fuzz::check(!kinds.empty());
        // The limits differ at their edges: health of 1 and attack power of 0 pass, but an attack
        // distance of exactly 0.2f fails.
        for (const auto& k : kinds) fuzz::check(k.health >= 1 && k.attackPower >= 0 && k.attackDistance > 0.2f);
    }
    return 0;
}
