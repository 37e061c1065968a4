/*
 * Checks what the content loader refuses and what a good level turns into. Broken files are
 * written to temporary folders, and the loader has to fail with a one-line message and leave the
 * caller's data as it was. Good levels go from JSON to LevelData, through makeLevelTemplate to a
 * template and into a TestApp scene, where the components are compared with the data. The zombie
 * kinds are global and shared by these tests, so whoever loads other kinds must put the shipped
 * ones back.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "content/game_content.h"
#include "content/shop_data.h"
#include "content/level_data.h"
#include "content/level_template.h"
#include "content/zombie_templates.h"
#include "engine/audio/audio_source.h"
#include "engine/physics/collider.h"
#include "engine/physics/terrain.h"
#include "engine/core/scene.h"
#include "game_flow/cutscene.h"
#include "game_flow/game_controller.h"
#include "game_flow/level.h"
#include "support/test_app.h"
#include "zombies/zombie_ai.h"
#include "zombies/zombie_spawner.h"
#include "zombies/zombie_trigger.h"

using content::LevelData;
using testing::HasSubstr;
using testing::StartsWith;
namespace fs = std::filesystem;

namespace {

// The smallest level that loads: one zombie to kill.
constexpr const char* kGoodLevel = R"({"spawnPoint": {"position": [0, 0, 0]}, "zombies": {"list": [{"position": [0, 0, 9]}]}})";

// Binary mode writes the text byte for byte, so the lines, columns and sizes named in messages
// match it. The temporary stream closes at the end of the statement, so the file is complete
// before the loader opens it.
void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Compares by distance, leaving room for float rounding on the way through the transforms, and
// prints both points on failure.
void expectNear(const engine::Vec3& a, const engine::Vec3& b) {
    EXPECT_LT(glm::distance(a, b), 1e-4f) << a.x << "," << a.y << "," << a.z << " vs " << b.x << "," << b.y << "," << b.z;
}

// Looks for either break character, so a lone carriage return fails too.
void expectOneLine(const std::string& error) {
    EXPECT_EQ(error.find_first_of("\r\n"), std::string::npos) << error;
}

struct BadLevel {
    // Also becomes the last part of the gtest test name, so it must be unique among the rows and
    // made of letters, digits and underscores.
    const char* name;
    std::optional<std::string> text;  // nullopt: the file is not there at all
    std::string field;                // what the message names right after the file; empty for whole-file faults
    std::string fault;
};

// Failures name the row, not the struct's bytes.
void PrintTo(const BadLevel& row, std::ostream* os) { *os << row.name; }

// Holds no state of its own. gtest runs the test below once for each row.
class BadLevelFile : public testing::TestWithParam<BadLevel> {};

TEST_P(BadLevelFile, IsRejectedWithOneLineNamingFileFieldAndFault) {
    const BadLevel& row = GetParam();
    fs::path dir = testing_support::freshTempDir("level");
    const std::string path = (dir / "level_01.json").string();
    // An empty text would still create a file, so only nullopt leaves the path without one.
    if (row.text) writeFile(path, *row.text);

    LevelData out;
    // A mark to find again: a loader that filled out before it came upon the fault would overwrite
    // it.
    out.file = "untouched";
    std::string error;
    EXPECT_FALSE(content::loadLevel(path, out, error));
    EXPECT_EQ(out.file, "untouched");
    expectOneLine(error);
    // The message has to begin with this, for example the path, then ": stepKills[0] ". The space
    // at the end matters: with it "zombies.list[0] " does not match a message about
    // zombies.list[0].health. A whole-file fault has just the path and the colon.
    const std::string head = path + ": " + (row.field.empty() ? std::string() : row.field + " ");
    EXPECT_THAT(error, StartsWith(head));
    EXPECT_THAT(error, HasSubstr(row.fault));
    fs::remove_all(dir);
}

// Builds the deeply nested row, where the opening and closing pieces must be repeated equally
// often for the JSON to stay well formed.
std::string repeated(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}
// The separator goes before every piece but the first, as JSON allows no comma at either end of a
// list.
std::string repeatedJoined(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += (i > 0 ? ", " : "") + piece;
    return out;
}

// Valid pieces for the rows below. Each is a bare key with its value, so a row adds the braces and
// commas itself.
const std::string kSpawn = R"("spawnPoint": {"position": [0, 0, 0]})";
// Two active zombies make a total of 2 and the valid indices 0 and 1. The rows on kill counts and
// trigger indices rest on these numbers.
const std::string kTwoZombies = R"("zombies": {"list": [{"position": [0, 0, 9]}, {"position": [1, 0, 9]}]})";
const std::string kTwoTargets = R"("stepTargets": [{"position": [0, 0, 50]}, {"position": [0, 0, 90]}])";

// Rows put a fault into text built largely from the valid pieces above. In SyntaxError the third
// line is 16 characters long, so the unfinished tru is noticed at column 17. Two zombies with
// stepKills [1, 2] do not exceed the total, yet a last step equal to it is refused unless the
// level has another way to end. The padding in LargerThanAContentFile is plain spaces, which JSON
// allows, so the size alone is at fault. The 4001 zombies are one over their limit.
INSTANTIATE_TEST_SUITE_P(
    Rows, BadLevelFile,
    testing::Values(
        BadLevel{"MissingFile", std::nullopt, "", "cannot be opened"},
        BadLevel{"SyntaxError", "{\n  " + kSpawn + ",\n  \"isNight\": tru\n}", "line 3, column 17",
                 "is not valid JSON: syntax error"},
        BadLevel{"RepeatedNestedKey",
                 "{" + kSpawn + R"(, "zombies": {"list": [{"position": [0, 0, 9], "health": 5, "health": 6}]}})",
                 "zombies.list[0]", R"(has key "health" twice)"},
        BadLevel{"TopLevelNotAnObject", "[1, 2]", "top level", "is an array, expected an object"},
        BadLevel{"NoSpawnPoint", R"({"zombies": {"list": [{"position": [0, 0, 9]}]}})", "spawnPoint", "is missing"},
        BadLevel{"UnknownTopLevelKey", "{" + kSpawn + ", " + kTwoZombies + R"(, "isnight": true})", "top level",
                 R"(has unknown key "isnight")"},
        BadLevel{"UnknownZombieKey", "{" + kSpawn + R"(, "zombies": {"list": [{"position": [0, 0, 9], "helth": 5}]}})",
                 "zombies.list[0]", R"(has unknown key "helth")"},
        BadLevel{"BoolGivenAsString", "{" + kSpawn + ", " + kTwoZombies + R"(, "isNight": "yes"})", "isNight",
                 "is a string, expected a bool"},
        BadLevel{"PositionWithTwoValues", R"({"spawnPoint": {"position": [0, 0]}, )" + kTwoZombies + "}",
                 "spawnPoint.position", "has 2 values, expected 3 numbers"},
        BadLevel{"FractionalHealth", "{" + kSpawn + R"(, "zombies": {"list": [{"position": [0, 0, 9], "health": 2.5}]}})",
                 "zombies.list[0].health", "= 2.5 is not a whole number"},
        BadLevel{"NegativeTriggerDistance",
                 "{" + kSpawn + R"(, "zombies": {"list": [{"position": [0, 0, 9], "triggerDistance": -3}]}})",
                 "zombies.list[0].triggerDistance", "= -3 is negative"},
        BadLevel{"UnknownZombieType",
                 "{" + kSpawn + R"(, "zombies": {"list": [{"position": [0, 0, 9], "type": "sprinter"}]}})",
                 "zombies.list[0].type", R"(= "sprinter" is not one of walker, runner, crawler)"},
        BadLevel{"StepKillsZero", "{" + kSpawn + ", " + kTwoZombies + R"(, "stepKills": [0], "stepTargets": [{"position": [0, 0, 50]}]})",
                 "stepKills[0]", "= 0 is less than 1"},
        BadLevel{"StepKillsNotIncreasing", "{" + kSpawn + ", " + kTwoZombies + ", " + kTwoTargets + R"(, "stepKills": [2, 2]})",
                 "stepKills[1]", "= 2 is not greater than stepKills[0] = 2"},
        BadLevel{"StepTargetMissing",
                 "{" + kSpawn + ", " + kTwoZombies + R"(, "stepKills": [1, 2], "stepTargets": [{"position": [0, 0, 50]}]})",
                 "stepTargets", "has 1 entry but stepKills has 2"},
        // One active placed zombie, one inactive and two from the spawner make three to kill, not four.
        BadLevel{"LastStepBeyondZombieTotal",
                 "{" + kSpawn +
                     R"(, "zombies": {"list": [{"position": [0, 0, 9]}, {"position": [1, 0, 9], "active": false}]},
                        "zombieSpawner": {"totalZombies": 2, "autoSpawn": true},
                        "stepKills": [4], "stepTargets": [{"position": [0, 0, 50]}]})",
                 "stepKills[0]", "= 4 is more than the 3 zombies of the level"},
        BadLevel{"LastStepWithInactiveZombieGroup",
                 "{" + kSpawn + R"(, "zombies": {"active": false, "list": [{"position": [0, 0, 9]}]},
                        "triggers": [{"tag": "LevelEndTrigger", "position": [0, 0, 90]}],
                        "stepKills": [1], "stepTargets": [{"position": [0, 0, 50]}]})",
                 "stepKills[0]", "= 1 is more than the 0 zombies of the level"},
        BadLevel{"LastStepEqualsTotalWithNoOtherEnd",
                 "{" + kSpawn + ", " + kTwoZombies + ", " + kTwoTargets + R"(, "stepKills": [1, 2]})",
                 "stepKills[1]", "can only end by a LevelEndTrigger or an autoSpawn spawner"},
        BadLevel{"TriggerZombieIndexOutOfRange",
                 "{" + kSpawn + ", " + kTwoZombies +
                     R"(, "triggers": [{"tag": "ZombieTrigger", "position": [0, 0, 5], "zombies": [0, 2]}]})",
                 "triggers[0].zombies[1]", "= 2 is out of range, zombies.list has 2 entries"},
        BadLevel{"ZombieTriggerWakesNobody",
                 "{" + kSpawn + ", " + kTwoZombies + R"(, "triggers": [{"tag": "ZombieTrigger", "position": [0, 0, 5]}]})",
                 "triggers[0].zombies", "is missing"},
        BadLevel{"WaveSpawnerWithoutSpawnPoints", "{" + kSpawn + R"(, "zombieSpawner": {"totalZombies": 3}})",
                 "zombieSpawner.spawnPoints", "wave mode (autoSpawn false) needs at least one"},
        BadLevel{"SpawnerUnknownKey",
                 "{" + kSpawn + R"(, "zombieSpawner": {"totalZombies": 1, "autoSpawn": true, "spawnDelya": 2}})",
                 "zombieSpawner", R"(has unknown key "spawnDelya")"},
        BadLevel{"SpawnerNoTypes",
                 "{" + kSpawn + R"(, "zombieSpawner": {"totalZombies": 1, "autoSpawn": true, "types": []}})",
                 "zombieSpawner.types", "is empty"},
        BadLevel{"NothingToKillAndNoEnd", "{" + kSpawn + "}", "level", "can never end"},
        // Refused at the door: nothing deep, huge or off the world reaches the game.
        BadLevel{"NestedFarTooDeep",
                 "{" + kSpawn + R"(, "zombieSpawner": )" + repeated("{\"a\": ", 60000) + "1" + repeated("}", 60000) + "}",
                 "", "nests objects and arrays more than 32 levels deep under zombieSpawner"},
        BadLevel{"LargerThanAContentFile", "{" + kSpawn + ", " + kTwoZombies + "}" + std::string(1100000, ' '), "",
                 "more than the 1048576 a level file may have"},
        BadLevel{"TooManyPlacedZombies",
                 "{" + kSpawn + R"(, "zombies": {"list": [)" + repeatedJoined(R"({"position": [0, 0, 9]})", 4001) + "]}}",
                 "zombies.list", "has 4001 entries, more than 4000"},
        BadLevel{"HealthThatWouldOverflow",
                 "{" + kSpawn + R"(, "zombies": {"list": [{"position": [0, 0, 9], "health": 2147483647}]}})",
                 "zombies.list[0].health", "= 2147483647 is more than 1000000"},
        BadLevel{"AttackPowerThatWouldOverflow",
                 "{" + kSpawn + ", " + kTwoZombies + R"(, "zombieSpawner": {"autoSpawn": true, "attackPower": 1073741824}})",
                 "zombieSpawner.attackPower", "= 1073741824 is more than 1000000"},
        BadLevel{"SpawnerTotalThatWouldOverflow",
                 "{" + kSpawn + ", " + kTwoZombies + R"(, "zombieSpawner": {"autoSpawn": true, "totalZombies": 2147483647}})",
                 "zombieSpawner.totalZombies", "= 2147483647 is more than 10000"},
        BadLevel{"HugeTerrain", "{" + kSpawn + ", " + kTwoZombies + R"(, "terrain": {"length": 3e38}})", "terrain.length",
                 "is out of range (20 to 10000)"},
        BadLevel{"VanishingTerrain", "{" + kSpawn + ", " + kTwoZombies + R"(, "terrain": {"length": 1e-30}})",
                 "terrain.length", "is out of range (20 to 10000)"},
        BadLevel{"SpawnPointFarAway", R"({"spawnPoint": {"position": [0, -3e38, 0]}, )" + kTwoZombies + "}",
                 "spawnPoint.position[1]", "is out of range (-10000 to 10000)"},
        BadLevel{"SpawnPointOffTheTerrain", R"({"spawnPoint": {"position": [150, 0, 0]}, )" + kTwoZombies + "}",
                 "spawnPoint.position", "is off the terrain (x within 100 of 0, z from 0 to 400)"},
        BadLevel{"AbsurdTriggerSize",
                 "{" + kSpawn + ", " + kTwoZombies +
                     R"(, "triggers": [{"tag": "LevelEndTrigger", "position": [0, 0, 90], "size": [4, 1e9, 2]}]})",
                 "triggers[0].size[1]", "is out of range"},
        BadLevel{"PictureOutsideThePicturesFolder",
                 "{" + kSpawn + ", " + kTwoZombies + R"(, "cutscene": {"image": "../../../../elsewhere/evil"}})",
                 "cutscene.image", "is not a plain picture name"}),
    [](const testing::TestParamInfo<BadLevel>& info) { return std::string(info.param.name); });

// Pads numbers below ten: 3 gives level_03.json, 12 gives level_12.json.
std::string levelName(std::size_t number) {
    return std::string("level_") + (number < 10 ? "0" : "") + std::to_string(number) + ".json";
}

TEST(ShippedContent, EveryLevelLoadsInFileOrder) {
    content::GameContent game;
    std::string error;
    ASSERT_TRUE(content::loadGameContent(UT_CONTENT_DIR, game, error)) << error;
    // Without this an empty list would pass, as the loop below would compare nothing.
    ASSERT_FALSE(game.levels.empty());
    // Levels are numbered from 1 and the vector from 0, so index 0 must hold level_01.json.
    for (std::size_t i = 0; i < game.levels.size(); ++i)
        EXPECT_EQ(fs::path(game.levels[i].file).filename().string(), levelName(i + 1));
}

TEST(GameContentFolder, BadFolderFailsWithOneLine) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;  // under levels/
        // Tells a folder that is missing from one that is there but empty, as the two have
        // different messages.
        bool makeLevelsDir;
        std::string expected;
    };
    // The numbers decide, not the spelling: level_1.json and level_01.json are both level 1 and
    // clash. Numbering has to start at 1 and run without a gap. A good first file does not rescue
    // the folder when the second one is broken.
    const std::vector<Case> cases = {
        {"no levels folder", {}, false, "levels: cannot read the folder"},
        {"empty levels folder", {}, true, "levels: has no level_NN.json files"},
        {"gap", {{"level_01.json", kGoodLevel}, {"level_03.json", kGoodLevel}}, true,
         "levels: level_02.json is missing (level_03.json follows level_01.json)"},
        {"does not start at 01", {{"level_02.json", kGoodLevel}}, true, "levels: level_01.json is missing"},
        {"same number twice", {{"level_01.json", kGoodLevel}, {"level_1.json", kGoodLevel}}, true,
         "has the same level number as"},
        {"number is not a number", {{"level_01.json", kGoodLevel}, {"level_x2.json", kGoodLevel}}, true,
         "level_x2.json: file name is not level_NN.json"},
        {"broken file after a good one", {{"level_01.json", kGoodLevel}, {"level_02.json", "{"}}, true,
         "level_02.json: line 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dir = testing_support::freshTempDir("content");
        if (c.makeLevelsDir) fs::create_directories(dir / "levels");
        for (const auto& [name, text] : c.files) writeFile(dir / "levels" / name, text);

        content::GameContent game;
        // One level is put in beforehand, so a failed load that cleared the list or added to it
        // shows as another size.
        game.levels.resize(1);
        std::string error;
        EXPECT_FALSE(content::loadGameContent(dir.string(), game, error));
        EXPECT_EQ(game.levels.size(), 1u);
        expectOneLine(error);
        // The message begins with the levels folder whether the fault lies in the folder or in a
        // file inside it, as a file's path starts the same way.
        EXPECT_THAT(error, StartsWith((dir / "levels").string()));
        EXPECT_THAT(error, HasSubstr(c.expected));
        fs::remove_all(dir);
    }
}

// Opening a FIFO for reading normally blocks until something opens it for writing. The loader must
// therefore look at the kind of file before it opens it. If that order were lost, this test would
// hang instead of failing.
TEST(GameContentFolder, AFileThatIsNotRegularIsRefusedWithoutWaitingOnIt) {
    fs::path dir = testing_support::freshTempDir("content");
    fs::create_directories(dir / "levels");
    writeFile(dir / "levels" / "level_01.json", kGoodLevel);
    // Mode 0600 lets the owner read it, so the refusal is about the kind of file and not about
    // permissions.
    ASSERT_EQ(mkfifo((dir / "levels" / "level_02.json").c_str(), 0600), 0);  // nobody ever writes to it

    content::GameContent game;
    std::string error;
    EXPECT_FALSE(content::loadGameContent(dir.string(), game, error));
    EXPECT_EQ(error, (dir / "levels" / "level_02.json").string() + ": is not a regular file, not a level file");
    fs::remove_all(dir);
}

// Level files and zombies.json have to agree, which shows only when a whole folder is loaded. The
// test builds a content folder with its own levels and a zombies.json that lacks the crawler.
// Level files may name that kind, but here nothing defines it.
TEST(GameContentFolder, EveryZombieKindALevelUsesIsDefined) {
    fs::path dir = testing_support::freshTempDir("content");
    fs::create_directories(dir / "levels");
    writeFile(dir / "zombies.json", R"({"kinds": [{"name": "walker"}, {"name": "runner", "forceRun": true}]})");
    for (const auto& entry : fs::directory_iterator(UT_CONTENT_DIR)) {  // everything else as shipped
        // Folders are linked and single files copied. levels is left out because the test fills
        // its own. zombies.json is left out because copy_file throws when the target exists, and
        // the short version is already there.
        if (entry.is_directory() && entry.path().filename() != "levels")
            fs::create_directory_symlink(entry.path(), dir / entry.path().filename());
        else if (entry.is_regular_file() && entry.path().filename() != "zombies.json")
            fs::copy_file(entry.path(), dir / entry.path().filename());
    }
    struct Case {
        std::string level;
        std::string expected;  // empty: loads
    };
    // The first row shows that the folder put together here loads, so the failures of the other
    // two come from the crawler. Both put it second, after a walker, so the message must carry
    // index 1 and not merely the first entry.
    const Case cases[] = {
        {R"({"spawnPoint": {"position": [0, 0, 0]}, "zombies": {"list": [{"position": [0, 0, 9], "type": "runner"}]}})", ""},
        {R"({"spawnPoint": {"position": [0, 0, 0]}, "zombies": {"list": [{"position": [0, 0, 9]}, {"position": [0, 0, 9], "type": "crawler"}]}})",
         "level_01.json: zombies.list[1].type = \"crawler\" is not a kind defined in " + (dir / "zombies.json").string()},
        {R"({"spawnPoint": {"position": [0, 0, 0]}, "zombieSpawner": {"autoSpawn": true, "totalZombies": 3, "types": ["walker", "crawler"]}})",
         "level_01.json: zombieSpawner.types[1] = \"crawler\" is not a kind defined in"},
    };
    // Enough levels for every shipped gun's gameLevelNeeded.
    content::ShopData shop;
    std::string shopError;
    ASSERT_TRUE(content::loadShop(std::string(UT_CONTENT_DIR) + "/shop.json", shop, shopError)) << shopError;
    // Starts at 1, so a shop that asks for no level adds no files in the loop below.
    int lastNeeded = 1;
    for (const content::ItemData& it : shop.items) lastNeeded = std::max(lastNeeded, it.gameLevelNeeded);
    // If the highest level asked for were 10, this would write level_02 to level_09. Together with
    // the level_01 of each case that makes nine, numbered without a gap.
    for (int n = 2; n < lastNeeded; ++n) writeFile(dir / "levels" / levelName(n), kGoodLevel);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        // Opening the stream cuts the old file to nothing, so each case replaces the level of the
        // one before.
        writeFile(dir / "levels" / "level_01.json", c.level);
        content::GameContent game;
        std::string error;
        const bool loaded = content::loadGameContent(dir.string(), game, error);
        if (c.expected.empty()) {
            EXPECT_TRUE(loaded) << error;
        } else {
            EXPECT_FALSE(loaded);
            EXPECT_THAT(error, HasSubstr(c.expected));
            expectOneLine(error);
        }
    }
    // remove_all deletes symbolic links themselves and does not follow them, so the shipped
    // folders they point to stay.
    fs::remove_all(dir);
    std::vector<content::ZombieKind> shipped;  // the kinds are global: put the shipped ones back
    std::string error;
    ASSERT_TRUE(content::loadZombies(std::string(UT_CONTENT_DIR) + "/zombies.json", shipped, error)) << error;
    content::setZombieKinds(std::move(shipped));
}

// Looks at direct children only and returns the first with the tag, or null if there is none. The
// object still belongs to root, so the pointer is good only as long as the level is.
engine::GameObject* childTagged(const engine::GameObject& root, const std::string& tag) {
    for (auto& c : root.children())
        if (c->compareTag(tag)) return c.get();
    return nullptr;
}

// The count the game controller takes from the built level: active Zombie_AI under "Zombies" plus the
// spawner's total. It must agree with what the loader checked stepKills against.
int zombiesInScene(const engine::GameObject& root) {
    int n = 0;
    // An inactive zombie is not in this count. A level without the group, or without the spawner,
    // adds 0 for it.
    if (auto* group = root.child("Zombies")) n += static_cast<int>(group->getComponentsInChildren<Zombie_AI>().size());
    if (auto* s = root.child("ZombieSpawner"))
        if (auto* spawner = s->getComponent<ZombieSpawner>()) n += spawner->totalZombies;
    return n;
}

TEST(LevelTemplate, APlacedZombieTakesItsTriggerDistanceOrItsKinds) {
    LevelData data;
    std::string error;
    // The two zombies differ in triggerDistance alone. The second also names no type, which makes
    // it a walker.
    ASSERT_TRUE(content::parseLevelText(R"({"spawnPoint": {"position": [0, 1.25, 0]},
        "zombies": {"list": [{"position": [0, 0, 30], "triggerDistance": 32}, {"position": [2, 0, 30]}]}})",
                                        "reach.json", data, error))
        << error;
    testing_support::TestApp app;
    engine::GameObject& root = app.scene().instantiate(content::makeLevelTemplate(data, 1));
    auto zombies = root.child("Zombies")->getComponentsInChildren<Zombie_AI>();
    ASSERT_EQ(zombies.size(), 2u);
    EXPECT_FLOAT_EQ(zombies[0]->triggerDistance, 32.0f);
    // The expected value comes from the loaded kinds and not from a number here, so retuning
    // zombies.json does not break the test.
    EXPECT_FLOAT_EQ(zombies[1]->triggerDistance, content::zombieKind("walker").triggerDistance);
}

TEST(LevelTemplate, CutsceneLevelBuildsItsStepsZombiesAndTrigger) {
    LevelData data;
    std::string error;
    // A shipped level is used, so the test leans on its content: one trigger, an ambience sound
    // and a cutscene. Taking one of these out of level_03.json means changing this test as well.
    ASSERT_TRUE(content::loadLevel(std::string(UT_CONTENT_DIR) + "/levels/level_03.json", data, error)) << error;
    ASSERT_EQ(data.triggers.size(), 1u);

    testing_support::TestApp app;
    engine::GameObject& root = app.scene().instantiate(content::makeLevelTemplate(data, 3));
    EXPECT_EQ(root.name(), "Level_03");

    auto* level = root.getComponent<Level>();
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->stepKills, data.stepKills);
    ASSERT_EQ(level->stepTargets.size(), data.stepTargets.size());
    for (std::size_t i = 0; i < data.stepTargets.size(); ++i) {
        ASSERT_NE(level->stepTargets[i].get(), nullptr);
        // The template's references must lead to the objects of this very instance. A target whose
        // parent is this root's own StepTargets proves that it does.
        EXPECT_EQ(level->stepTargets[i]->parent(), root.child("StepTargets"));
        expectNear(level->stepTargets[i]->transform().position(), data.stepTargets[i].position);
    }
    auto* cutscene = root.getComponent<Cutscene>();
    ASSERT_NE(cutscene, nullptr);
    // The name is written out here, so another picture for level 3 has to be entered in both
    // places.
    EXPECT_EQ(cutscene->image, "cutscene_01");

    ASSERT_NE(root.child("SpawnPoint"), nullptr);
    expectNear(root.child("SpawnPoint")->transform().position(), data.spawnPoint.position);
    // data.totalZombies() is counted from the file, zombiesInScene from the built objects. If they
    // drifted apart, a step could wait for kills the scene cannot supply.
    EXPECT_EQ(zombiesInScene(root), data.totalZombies());
    EXPECT_NE(root.child("Directional Light"), nullptr);
    EXPECT_EQ(root.child("FlashLight"), nullptr);
    auto* ambience = root.child("Ambience");
    ASSERT_NE(ambience, nullptr);
    ASSERT_NE(ambience->getComponent<engine::AudioSource>(), nullptr);
    // ambience is optional in the data and is read here without a check, so the level must name
    // one.
    EXPECT_EQ(ambience->getComponent<engine::AudioSource>()->clip, *data.ambience);

    // The trigger must wake exactly the placed zombies its indices name.
    engine::GameObject* volume = childTagged(root, "ZombieTrigger");
    ASSERT_NE(volume, nullptr);
    auto* trigger = volume->getComponent<ZombieTrigger>();
    ASSERT_NE(trigger, nullptr);
    const engine::GameObject* zombies = root.child("Zombies");
    std::vector<const engine::GameObject*> expected, woken;
    // The indices refer to zombies.list. Using them on the children works because the template
    // adds a child for each entry in file order, and a change to that order would wake the wrong
    // zombies.
    for (int index : data.triggers[0].zombies) expected.push_back(&zombies->childAt(static_cast<std::size_t>(index)));
    // A reference that leads nowhere stays in the list as null, so it shows up as a difference and
    // is not quietly dropped.
    for (auto& z : trigger->zombiesToTrigger) woken.push_back(z ? &z->gameObject() : nullptr);
    // Compares the objects themselves and their order, so a missing, extra or swapped zombie
    // fails.
    EXPECT_EQ(woken, expected);
    auto* box = volume->getComponent<engine::BoxCollider>();
    ASSERT_NE(box, nullptr);
    // The volume has to notice who enters it without blocking the way, hence a trigger and not a
    // solid box.
    EXPECT_TRUE(box->isTrigger());
    expectNear(box->size(), data.triggers[0].size);
    // The ground under the route is flat at the spawn point's height.
    auto* ground = root.child("Terrain");
    ASSERT_NE(ground, nullptr);
    EXPECT_EQ(level->getTerrain(), ground->getComponent<engine::Terrain>());
}

TEST(LevelTemplate, NightSpawnerLevelCountsOnlyActiveZombiesAndHasAnEndVolume) {
    LevelData data;
    std::string error;
    // The second zombie is inactive, so the level has 1 placed + 5 spawned = 6 to kill. The single
    // step at 2 is well within that, and the level also has an end trigger.
    ASSERT_TRUE(content::parseLevelText(R"({
        "isNight": true, "flashLight": true, "directionalLight": false,
        "spawnPoint": {"position": [1, 0, 2], "rotation": [0, 90, 0]},
        "stepKills": [2], "stepTargets": [{"position": [0, 0, 60]}],
        "zombies": {"list": [{"position": [0, 0, 9]}, {"position": [1, 0, 9], "active": false}]},
        "zombieSpawner": {"totalZombies": 5, "autoSpawn": true, "spawnDelay": 2},
        "triggers": [{"tag": "LevelEndTrigger", "position": [0, 3, 60], "size": [20, 6, 6]}]
    })",
                                            "night.json", data, error))
        << error;

    testing_support::TestApp app;
    engine::GameObject& root = app.scene().instantiate(content::makeLevelTemplate(data, 12));
    // The number passed to makeLevelTemplate gives the name: 12 is used as it is, while 3 became
    // Level_03 in the test above.
    EXPECT_EQ(root.name(), "Level_12");
    ASSERT_NE(root.getComponent<Level>(), nullptr);
    EXPECT_TRUE(root.getComponent<Level>()->isNight);
    EXPECT_EQ(root.getComponent<Cutscene>(), nullptr);

    // The plain number comes first, because the two counts compared next could agree with each
    // other and both be wrong.
    EXPECT_EQ(zombiesInScene(root), 6);
    EXPECT_EQ(zombiesInScene(root), data.totalZombies());
    auto* spawner = root.child("ZombieSpawner")->getComponent<ZombieSpawner>();
    EXPECT_TRUE(spawner->autoSpawn);
    EXPECT_EQ(spawner->spawnDelay, 2.0f);

    engine::GameObject* end = childTagged(root, "LevelEndTrigger");
    ASSERT_NE(end, nullptr);
    // The end volume is known by its tag alone. It wakes nobody, so it carries no ZombieTrigger
    // component, and no other volume with that tag may appear.
    EXPECT_EQ(end->getComponent<ZombieTrigger>(), nullptr);
    EXPECT_EQ(childTagged(root, "ZombieTrigger"), nullptr);
    EXPECT_NE(root.child("FlashLight"), nullptr);
    EXPECT_EQ(root.child("Directional Light"), nullptr);
    // The text names no ambience, so no object is built for it, just as the missing cutscene
    // leaves out the Cutscene component above.
    EXPECT_EQ(root.child("Ambience"), nullptr);
}

// Every setting the file names reaches the spawner as written; the ones it leaves out keep a new spawner's.
TEST(LevelTemplate, SpawnerTakesItsSettingsFromTheFile) {
    const std::string spawn = R"("spawnPoint": {"position": [0, 0, 0]}, )";
    LevelData bare, full;
    std::string error;
    // autoSpawn is set even in the bare version, because wave mode without spawn points would be
    // refused by the loader.
    ASSERT_TRUE(content::parseLevelText("{" + spawn + R"("zombieSpawner": {"totalZombies": 1, "autoSpawn": true}})",
                                        "bare.json", bare, error))
        << error;
    // The values are there to be carried over, not to make a sensible spawner, which is why all
    // four force flags are on together. spawnStart is given as 0 to show that a written zero
    // counts as a value and not as a setting left out.
    ASSERT_TRUE(content::parseLevelText("{" + spawn + R"("zombieSpawner": {
        "totalZombies": 7, "autoSpawn": false, "spawnPoints": [{"position": [1, 0, 30]}, {"position": [2, 0, 30]}],
        "types": ["runner"], "forceIdle": true, "forceWalk": true, "forceRun": true, "forceCrawl": true,
        "randomizeMove": true, "health": 250, "attackPower": 4, "spawnDistance": 12.5, "triggerDistance": 40,
        "spawnStart": 0, "spawnDelay": 1.5}})",
                                        "full.json", full, error))
        << error;

    testing_support::TestApp app;
    // A spawner outside any scene supplies the expected defaults, so changing them in
    // ZombieSpawner needs no change here.
    const ZombieSpawner fresh;
    auto* a = app.scene().instantiate(content::makeLevelTemplate(bare, 1)).child("ZombieSpawner")->getComponent<ZombieSpawner>();
    EXPECT_EQ(a->totalZombies, 1);
    EXPECT_TRUE(a->autoSpawn);
    EXPECT_TRUE(a->spawnPoints.empty());
    // Without "types" the spawner gets every kind defined at the moment. The number comes from the
    // global kinds, so it depends on what was loaded last.
    EXPECT_EQ(a->ZombieTemplates.size(), content::zombieKinds().size());
    EXPECT_EQ(std::tie(a->forceIdle, a->forceWalk, a->forceRun, a->forceCrawl, a->randomizeMove, a->health, a->attackPower),
              std::tie(fresh.forceIdle, fresh.forceWalk, fresh.forceRun, fresh.forceCrawl, fresh.randomizeMove,
                       fresh.health, fresh.attackPower));
    EXPECT_EQ(std::tie(a->spawnDistance, a->triggerDistance, a->spawnStart, a->spawnDelay),
              std::tie(fresh.spawnDistance, fresh.triggerDistance, fresh.spawnStart, fresh.spawnDelay));

    engine::GameObject& root = app.scene().instantiate(content::makeLevelTemplate(full, 2));
    auto* b = root.child("ZombieSpawner")->getComponent<ZombieSpawner>();
    EXPECT_EQ(b->totalZombies, 7);
    EXPECT_FALSE(b->autoSpawn);
    ASSERT_EQ(b->spawnPoints.size(), 2u);
    // Points are named by their index from 0, so the second is SpawnPoint_1. The reference has to
    // lead to the child built in this instance.
    EXPECT_EQ(b->spawnPoints[1].get(), root.child("ZombieSpawner")->child("SpawnPoint_1"));
    expectNear(b->spawnPoints[1]->transform().position(), {2.0f, 0.0f, 30.0f});
    ASSERT_EQ(b->ZombieTemplates.size(), 1u);
    // One listed type gives one template, named "Zombie_" and then the kind.
    EXPECT_EQ(b->ZombieTemplates[0].name, "Zombie_runner");
    EXPECT_TRUE(b->forceIdle && b->forceWalk && b->forceRun && b->forceCrawl && b->randomizeMove);
    EXPECT_EQ(b->health, 250);
    EXPECT_EQ(b->attackPower, 4);
    // Exact comparison works for these floats: 12.5 and 1.5, like the whole numbers, have exact
    // binary forms.
    EXPECT_EQ(b->spawnDistance, 12.5f);
    EXPECT_EQ(b->triggerDistance, 40.0f);
    EXPECT_EQ(b->spawnStart, 0.0f);
    EXPECT_EQ(b->spawnDelay, 1.5f);
}

// The kinds a spawner makes are the ones its "types" lists.
TEST(LevelTemplate, SpawnerOfWalkersAndRunnersNeverMakesACrawler) {
    LevelData data;
    std::string error;
    ASSERT_TRUE(content::parseLevelText(R"({"spawnPoint": {"position": [0, 0, 0]},
        "zombieSpawner": {"totalZombies": 40, "spawnStart": 0, "spawnDelay": 0.1, "types": ["walker", "runner"],
                          "spawnPoints": [{"position": [-4, 0, 30]}, {"position": [0, 0, 30]}, {"position": [4, 0, 30]},
                                          {"position": [8, 0, 30]}]}})",
                                        "waves.json", data, error))
        << error;
    testing_support::TestApp app(5);
    // Waves come only while a game runs.
    app.scene().createObject("GameController").addComponent<GameController>();
    // A frame runs with the controller before its state is touched. Setting RUNNING afterwards
    // means nothing done in that first frame can undo it, and the spawner comes into a game that
    // is already running.
    app.frames(1);
    GameController::ins->gameState = GameController::RUNNING;
    app.scene().instantiate(content::makeLevelTemplate(data, 1));
    // There is room for about fifteen delays of 0.1 s. At one zombie for each of the four points,
    // forty would take ten waves, or roughly one second.
    app.runFor(1.5);
    std::map<std::string, int> made;
    for (Zombie_AI* z : app.scene().findComponents<Zombie_AI>()) made[z->type] += 1;
    // All forty have to be there, or the check for crawlers would say little. If three kinds were
    // picked equally often, forty picks without a crawler would have a chance of (2/3)^40, below
    // one in ten million.
    EXPECT_EQ(made["walker"] + made["runner"], 40);
    EXPECT_GT(made["walker"], 0);
    EXPECT_GT(made["runner"], 0);
    // Uses count because made["crawler"] would itself add an entry with 0.
    EXPECT_EQ(made.count("crawler"), 0u);
}

}  // namespace
