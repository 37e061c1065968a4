// content/shop.json: the shipped file and the faults the loader and --check-content report in one line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "content/game_content.h"
#include "content/shop_data.h"
#include "content/weapon_data.h"

using testing::HasSubstr;

namespace {

// Checks the shop file at two stages. The text parser is given small JSON files built in memory,
// each with a single fault, and must answer with a one-line message naming the field. The
// cross-check takes a shop that is already parsed and compares its item ids and levels with the
// weapons and the number of levels. The shipped content goes through the full loader, so a
// careless edit to the real file fails here too.
const char* kCategories = R"("categories": [{"categoryName": "A"}, {"categoryName": "B"}])";

// Wraps the items in a file whose categories are A and B, so a case only has to spell out its
// items. An item in category "C" is therefore unknown.
std::string fileWith(const std::string& items) { return std::string("{") + kCategories + R"(, "items": [)" + items + "]}"; }

// Uses EXPECT because a gtest ASSERT returns without a value and so cannot be used in a function
// that returns one. After a failed load the test is marked failed but goes on with whatever the
// list holds.
std::vector<content::WeaponData> shippedWeapons() {
    std::vector<content::WeaponData> w;
    std::string error;
    EXPECT_TRUE(content::loadWeapons(std::string(UT_CONTENT_DIR) + "/weapons.json", w, error)) << error;
    return w;
}

}  // namespace

TEST(ShopFile, ShippedShopSellsEveryGunOnceWithTheFreePistolFirst) {
    content::GameContent game;
    std::string error;
    ASSERT_TRUE(content::loadGameContent(UT_CONTENT_DIR, game, error)) << error;
    ASSERT_EQ(game.shop.items.size(), game.weapons.size());
    // A set drops repeats, so its size equals the number of guns only if no two items share an id.
    std::set<int> ids;
    for (const content::ItemData& it : game.shop.items) ids.insert(it.itemID);
    EXPECT_EQ(ids.size(), game.weapons.size());
    const content::ItemData& pistol = game.shop.items.front();
    EXPECT_EQ(pistol.itemID, 0);
    EXPECT_TRUE(pistol.defaultItem);
    EXPECT_EQ(pistol.itemPrice, 0);
    EXPECT_EQ(pistol.gameLevelNeeded, 1);
    // The first item is recognised by its address, which works because both the loop variable and
    // pistol are references into the same vector. Looping over copies would make the pistol fail
    // the price check.
    for (const content::ItemData& it : game.shop.items)
        if (&it != &pistol) {
            EXPECT_GT(it.itemPrice, 0) << it.itemName;
        }
}

TEST(ShopFile, FaultsAreOneLineNamingTheField) {
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    };
    // An item without faults. Cases that need several items start from it, so that the reported
    // fault can only come from the text added after it.
    const std::string ok = R"({"itemName": "P", "itemID": 0, "categoryName": "A", "itemPrice": 0, "gameLevelNeeded": 1})";
    const Case cases[] = {
        {"not json", "{", "shop.json: line 1"},
        {"unknown key", fileWith(R"({"itemName": "P", "itemID": 0, "categoryName": "A", "itemPrice": 0, "gameLevelNeeded": 1, "cost": 3})"),
         "items[0] has unknown key \"cost\""},
        {"no items", std::string("{") + kCategories + R"(, "items": []})", "items is empty"},
        {"unknown category", fileWith(R"({"itemName": "P", "itemID": 0, "categoryName": "C", "itemPrice": 0, "gameLevelNeeded": 1})"),
         "items[0].categoryName = \"C\" is not a category"},
        {"negative price", fileWith(R"({"itemName": "P", "itemID": 0, "categoryName": "A", "itemPrice": -5, "gameLevelNeeded": 1})"),
         "items[0].itemPrice = -5 is outside 0 to 1000000"},
        {"price too high", fileWith(R"({"itemName": "P", "itemID": 0, "categoryName": "A", "itemPrice": 1e12, "gameLevelNeeded": 1})"),
         "items[0].itemPrice"},
        {"level 0", fileWith(R"({"itemName": "P", "itemID": 0, "categoryName": "A", "itemPrice": 5, "gameLevelNeeded": 0})"),
         "items[0].gameLevelNeeded = 0 is outside 1 to 1000"},
        {"fractional price", fileWith(R"({"itemName": "P", "itemID": 0, "categoryName": "A", "itemPrice": 2.5, "gameLevelNeeded": 1})"),
         "items[0].itemPrice = 2.5 is not a whole number"},
        {"id twice", fileWith(ok + ", " + R"({"itemName": "Q", "itemID": 0, "categoryName": "B", "itemPrice": 5, "gameLevelNeeded": 1})"),
         "items[1].itemID = 0 is taken by items[0]"},
        {"a default with a price", fileWith(R"({"itemName": "P", "itemID": 0, "categoryName": "A", "itemPrice": 9, "gameLevelNeeded": 1, "defaultItem": true})"),
         "items[0].defaultItem is true for an item with a price"},
        {"a name with a slash", fileWith(R"({"itemName": "P/Q", "itemID": 0, "categoryName": "A", "itemPrice": 0, "gameLevelNeeded": 1})"),
         "items[0].itemName = \"P/Q\" holds a \"/\""},
        {"category twice", R"({"categories": [{"categoryName": "A"}, {"categoryName": "A"}], "items": [)" + ok + "]}",
         "categories[1].categoryName = \"A\" is taken by categories[0]"},
        {"a later gun that costs less, listed after the dearer one",
         fileWith(ok + ", " + R"({"itemName": "Q", "itemID": 1, "categoryName": "B", "itemPrice": 500, "gameLevelNeeded": 5}, )" +
                  R"({"itemName": "R", "itemID": 2, "categoryName": "A", "itemPrice": 400, "gameLevelNeeded": 6})"),
         "items[2].itemPrice = 400 is below the 500 of items[1], which is on sale earlier (gameLevelNeeded 5 < 6)"},
        {"a later gun that costs less, listed first",
         fileWith(R"({"itemName": "R", "itemID": 2, "categoryName": "A", "itemPrice": 400, "gameLevelNeeded": 6}, )" +
                  std::string(R"({"itemName": "Q", "itemID": 1, "categoryName": "B", "itemPrice": 500, "gameLevelNeeded": 5})")),
         "items[0].itemPrice = 400 is below the 500 of items[1], which is on sale earlier (gameLevelNeeded 5 < 6)"},
        {"multiplier 0", fileWith(R"({"itemName": "P", "itemID": 0, "categoryName": "A", "itemPrice": 0, "gameLevelNeeded": 1, "upgradeCostMultiplier": 0})"),
         "items[0].upgradeCostMultiplier = 0 is outside 1 to 100"},
    };
    // Cases are independent: each parses into its own output and error string, and the trace names
    // the case that failed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        content::ShopData out;
        // Blank items put in beforehand stand for data the caller already holds. A failed parse
        // has to leave them alone, so code that clears or fills the output before it has finished
        // checking would change the count.
        out.items.resize(3);
        std::string error;
        EXPECT_FALSE(content::parseShopText(c.text, "shop.json", out, error));
        // Matches a part of the message, since some cases give only its stable beginning. For 1e12
        // just the field is expected, which leaves the way the number is printed open.
        EXPECT_THAT(error, HasSubstr(c.expected));
        EXPECT_EQ(error.find('\n'), std::string::npos);
        EXPECT_EQ(out.items.size(), 3u);  // untouched
    }
}

TEST(ShopFile, ChecksAgainstTheWeaponsAndLevels) {
    std::vector<content::WeaponData> weapons = shippedWeapons();
    struct Case {
        const char* name;
        int id, level;
        bool unequalTables;
        std::string expected;  // empty: passes
    };
    // The check is called with 6 levels, and an item may ask for one level more than that: 7
    // passes and 8 is the first value refused. Each faulty row breaks one rule and keeps the other
    // values valid, so the message cannot come from another check.
    const Case cases[] = {
        {"a shipped gun at a reachable level", 3, 7, false, ""},
        {"an id that names no weapon", 6, 1, false, "items[0].itemID = 6 names no weapon of the weapons file"},
        {"a level past the last one", 3, 8, false, "items[0].gameLevelNeeded = 8 is beyond the 6 levels (at most 7)"},
        {"upgrade tables of two lengths", 3, 1, true, "items[0] sells AssaultRifle, whose upgrades.damage has 5 levels and upgrades.magazineCapacity 6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so the entry added to one weapon's table does not carry over
        // into the next case.
        std::vector<content::WeaponData> w = weapons;
        // Lengthens the magazine table of the gun with id 3, the one this case sells, from 5
        // entries to 6 while damage stays at 5. The value 50 plays no part in the expected
        // message, which speaks only of lengths.
        if (c.unequalTables) w[3].upgradeMagazineCapacity.push_back(50);
        content::ShopData shop;
        shop.categories.push_back({"A"});
        shop.items.push_back({"Gun", c.id, "A", 100, c.level, false, 1});
        std::string error;
        // An empty expected text means the shop must pass, so the result has to be true exactly
        // then.
        EXPECT_EQ(content::checkShopAgainst(shop, w, 6, "shop.json", error), c.expected.empty());
        if (!c.expected.empty()) {
            // Compares the whole message, including the file label handed to the call, so any
            // change of wording in this check has to be made here as well.
            EXPECT_EQ(error, "shop.json: " + c.expected);
        }
    }
}
