// content/weapons.json's text through the weapons loader.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "content/weapon_data.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<content::WeaponData> weapons;
    std::string error;
    const bool ok = content::parseWeaponsText(fuzz::text(data, size), "weapons.json", weapons, error);
    fuzz::expectOutcome(ok, error);
    // A text that yields no weapon at all has to be refused with an error, not accepted as an
    // empty list.
    if (ok) fuzz::check(!weapons.empty());
    return 0;
}
