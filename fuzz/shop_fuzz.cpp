// content/shop.json's text through the shop loader, then checked against the shipped weapons.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "content/shop_data.h"
#include "content/weapon_data.h"
#include "fuzz_support.h"

namespace {
// The weapons are loaded on the first call and kept for the life of the process, so later inputs
// don't read the file again.
const std::vector<content::WeaponData>& shippedWeapons() {
    static const std::vector<content::WeaponData> weapons = [] {
        std::vector<content::WeaponData> w;
        std::string error;
        content::loadWeapons(std::string(UT_CONTENT_DIR) + "/weapons.json", w, error);
        return w;
    }();
    return weapons;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    content::ShopData shop;
    std::string error;
    const bool ok = content::parseShopText(fuzz::text(data, size), "shop.json", shop, error);
    fuzz::expectOutcome(ok, error);
    if (ok) {
        // Cleared so that the second outcome is judged by its own message alone.
        error.clear();
        // A shop that parses may still be refused here; that is a valid outcome as long as one
        // line says why.
        const bool fits = content::checkShopAgainst(shop, shippedWeapons(), 6, "shop.json", error);
        fuzz::expectOutcome(fits, error);
    }
    return 0;
}
