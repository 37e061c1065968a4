/*
 * Turns the shop's JSON text into ShopData, stopping at the first fault with a message that names
 * the field. loadShop reads the file and passes its text to parseShopText, which runs a Reader
 * over the parsed JSON. The Reader takes the categories first, because each item is checked
 * against them and against the items before it, and compares prices once the list is complete.
 * checkShopAgainst is a separate step for when the weapons and the number of levels are known;
 * loadShop does not run it, so the caller has to.
 */
#include "content/shop_data.h"

#include "content/json_text.h"

namespace content {

namespace {

using nlohmann::json;

// Reads one shop file into a ShopData. Each method returns false as soon as something fails, so
// the && chains stop there and the first fault is the one reported through error().
class Reader : public JsonFieldReader {
public:
    using JsonFieldReader::JsonFieldReader;

    // Fills `out` as it goes, so after a failure it holds the entries read so far; the caller must
    // then discard it. The order matters: items can be matched to categories only when all of
    // those are in.
    bool file(const json& j, ShopData& out) {
        if (!object(j, "", {"categories", "items"})) return false;
        if (!list(j, "categories", [&](const json& v, const std::string& path) {
                return category(v, path, out.categories.emplace_back());
            }))
            return false;
        // Each category is compared with those before it, so the fault falls on the later of two
        // equals: for names A, B, A the third is reported as taken by the first.
        for (size_t i = 0; i < out.categories.size(); ++i)
            for (size_t k = 0; k < i; ++k)
                if (out.categories[k].categoryName == out.categories[i].categoryName)
                    return fail(fieldPath(indexPath("categories", i), "categoryName"),
                                "= " + shownJson(json(out.categories[i].categoryName)) + " is taken by " +
                                    indexPath("categories", k));
        return list(j, "items", [&](const json& v, const std::string& path) {
            // The reference is good only until the next emplace_back, which may move the items. It
            // is used just within this call, and fits() gets an index instead.
            ItemData& item = out.items.emplace_back();
            // `this->` is needed because the local `item` hides the method. fits() runs only after
            // the fields have been read, as it compares their values.
            return this->item(v, path, item) && fits(out, out.items.size() - 1, path);
        }) && pricesRiseWithLevel(out);
    }

private:
    // Reads a required, non-empty array at the top level of the file and hands each element to
    // `each` with its indexed path; the first element refused ends the reading.
    template <typename F>
    bool list(const json& j, std::string_view key, F&& each) {
        return required(j, "", key, [&](const json& v, const std::string& path) {
            if (!v.is_array()) return wrongType(v, path, "an array");
            if (v.empty()) return fail(path, "is empty");
            for (size_t i = 0; i < v.size(); ++i)
                if (!each(v[i], indexPath(path, i))) return false;
            return true;
        });
    }

    bool category(const json& v, const std::string& path, CategoryData& c) {
        return object(v, path, {"categoryName"}) &&
               required(v, path, "categoryName",
                        [&](const json& x, const std::string& p) { return asText(x, p, c.categoryName); });
    }

    bool item(const json& v, const std::string& path, ItemData& it) {
        // The full set of keys an item may have. A new field must be named here as well as read
        // below, or files that use it are refused.
        if (!object(v, path,
                    {"itemName", "itemID", "categoryName", "itemPrice", "gameLevelNeeded", "defaultItem",
                     "upgradeCostMultiplier"}))
            return false;
        auto text = [&](std::string_view key, std::string& out) {
            return required(v, path, key, [&](const json& x, const std::string& p) { return asText(x, p, out); });
        };
        auto number = [&](std::string_view key, int& out, long long lo, long long hi) {
            return required(v, path, key,
                            [&](const json& x, const std::string& p) { return asIntIn(x, p, out, lo, hi); });
        };
        // Fields are read in this order, which decides the fault reported when several are wrong.
        // An optional key left out keeps ItemData's default: not a default item, multiplier 1.
        return text("itemName", it.itemName) && number("itemID", it.itemID, 0, 1000000) &&
               text("categoryName", it.categoryName) && number("itemPrice", it.itemPrice, 0, kMaxItemPrice) &&
               number("gameLevelNeeded", it.gameLevelNeeded, 1, kMaxLevelNeeded) &&
               optional(v, path, "defaultItem",
                        [&](const json& x, const std::string& p) { return asBool(x, p, it.defaultItem); }) &&
               optional(v, path, "upgradeCostMultiplier", [&](const json& x, const std::string& p) {
                   return asIntIn(x, p, it.upgradeCostMultiplier, 1, kMaxUpgradeCostMultiplier);
               });
    }

    // A gun that goes on sale later never costs less than one on sale earlier, so the shop's prices climb
    // with the loot of the levels.
    bool pricesRiseWithLevel(const ShopData& shop) {
        // The list need not be sorted by level, so every item is held against every other in both
        // directions. Only a strictly lower level and a strictly higher price clash: with 500 at
        // level 3, a level 5 item at 400 is refused and one at 500 passes. Items of the same level
        // may differ freely.
        for (size_t i = 0; i < shop.items.size(); ++i)
            for (size_t k = 0; k < shop.items.size(); ++k) {
                const ItemData& later = shop.items[i];
                const ItemData& earlier = shop.items[k];
                if (earlier.gameLevelNeeded < later.gameLevelNeeded && later.itemPrice < earlier.itemPrice)
                    return fail(fieldPath(indexPath("items", i), "itemPrice"),
                                "= " + std::to_string(later.itemPrice) + " is below the " +
                                    std::to_string(earlier.itemPrice) + " of " + indexPath("items", k) +
                                    ", which is on sale earlier (gameLevelNeeded " +
                                    std::to_string(earlier.gameLevelNeeded) + " < " +
                                    std::to_string(later.gameLevelNeeded) + ")");
            }
        return true;
    }

    // The new item against the categories and the items before it.
    bool fits(const ShopData& shop, size_t index, const std::string& path) {
        const ItemData& it = shop.items[index];
        if (it.itemName.find('/') != std::string::npos)
            return fail(fieldPath(path, "itemName"), "= " + shownJson(json(it.itemName)) + " holds a \"/\"");
        // The match is exact, so a difference in case or spacing makes the category unknown.
        bool known = false;
        for (const CategoryData& c : shop.categories) known = known || c.categoryName == it.categoryName;
        if (!known)
            return fail(fieldPath(path, "categoryName"), "= " + shownJson(json(it.categoryName)) + " is not a category");
        if (it.defaultItem && it.itemPrice != 0)
            return fail(fieldPath(path, "defaultItem"), "is true for an item with a price; a default item is free");
        // Looking only backwards is enough: this runs for each item as it is added, so every pair
        // is compared once, with the fault put on the later item.
        for (size_t k = 0; k < index; ++k) {
            const ItemData& other = shop.items[k];
            if (other.itemID == it.itemID)
                return fail(fieldPath(path, "itemID"), "= " + std::to_string(it.itemID) + " is taken by " +
                                                           indexPath("items", k));
            // Two default items clash only within one category, and a category without a default
            // item passes.
            if (it.defaultItem && other.defaultItem && other.categoryName == it.categoryName)
                return fail(fieldPath(path, "defaultItem"), "is true again in category " +
                                                                shownJson(json(it.categoryName)) + " (" +
                                                                indexPath("items", k) + ")");
        }
        return true;
    }
};

}  // namespace

bool parseShopText(const std::string& text, const std::string& file, ShopData& out, std::string& error) {
    json j;
    if (!parseJsonText(text, file, j, error)) return false;
    // Parsed into a local and moved out only on success, which is what leaves `out` untouched
    // after a fault halfway through the list.
    ShopData parsed;
    Reader reader(file);
    if (!reader.file(j, parsed)) {
        error = reader.error();
        return false;
    }
    out = std::move(parsed);
    return true;
}

// Checks the items in list order and stops at the first fault, setting `error`; on success `error`
// is not written. It relies on a parsed shop for the rules within the file, such as unique
// itemIDs, and does not test them again.
bool checkShopAgainst(const ShopData& shop, const std::vector<WeaponData>& weapons, int levelCount,
                      const std::string& file, std::string& error) {
    for (size_t i = 0; i < shop.items.size(); ++i) {
        const ItemData& it = shop.items[i];
        const std::string path = indexPath("items", i);
        // Points into `weapons`, so nothing is copied; it stays null when no weaponID matches. The
        // loop runs to the end, so with a repeated weaponID the last one would count.
        const WeaponData* weapon = nullptr;
        for (const WeaponData& w : weapons)
            if (w.weaponID == it.itemID) weapon = &w;
        if (!weapon) {
            error = file + ": " + fieldPath(path, "itemID") + " = " + std::to_string(it.itemID) +
                    " names no weapon of the weapons file";
            return false;
        }
        // Only the lengths are compared, so a weapon with both tables empty passes.
        if (weapon->upgradeDamage.size() != weapon->upgradeMagazineCapacity.size()) {
            error = file + ": " + path + " sells " + weapon->name + ", whose upgrades.damage has " +
                    std::to_string(weapon->upgradeDamage.size()) + " levels and upgrades.magazineCapacity " +
                    std::to_string(weapon->upgradeMagazineCapacity.size());
            return false;
        }
        // One level past the last is allowed: with 10 levels, 11 passes and 12 is refused.
        if (it.gameLevelNeeded > levelCount + 1) {
            error = file + ": " + fieldPath(path, "gameLevelNeeded") + " = " + std::to_string(it.gameLevelNeeded) +
                    " is beyond the " + std::to_string(levelCount) + " levels (at most " +
                    std::to_string(levelCount + 1) + ")";
            return false;
        }
    }
    return true;
}

// A failed read skips the parsing and keeps its own error. The path doubles as the file name that
// starts the parser's messages.
bool loadShop(const std::string& path, ShopData& out, std::string& error) {
    std::string text;
    return readContentFile(path, "shop file", text, error) && parseShopText(text, path, out, error);
}

}  // namespace content
