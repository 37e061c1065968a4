// content/zombies.json is read as strictly as the levels: types, ranges, unknown keys, names.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/zombie_templates.h"

namespace {

using testing::HasSubstr;

// The fields are spliced in right after "runner" with no separator, so a non-empty argument must
// begin with a comma: `, "health": 2.5` yields {"name": "runner", "health": 2.5}. The valid walker
// in front puts the bad entry at index 1, so a message must carry the right index and not just
// kinds[0].
std::string kindsWith(const std::string& fields) {
    return R"({"kinds": [{"name": "walker"}, {"name": "runner")" + fields + "}]}";
}

// The order of the kinds is part of the check, since the two flags below are read by position: 1
// is the runner, 2 the crawler.
TEST(ZombieKinds, ShippedFileLoadsEveryKindTheLevelsUse) {
    std::vector<content::ZombieKind> kinds;
    std::string error;
    ASSERT_TRUE(content::loadZombies(std::string(UT_CONTENT_DIR) + "/zombies.json", kinds, error)) << error;
    std::vector<std::string> names;
    for (const auto& k : kinds) names.push_back(k.name);
    EXPECT_EQ(names, (std::vector<std::string>{"walker", "runner", "crawler"}));
    EXPECT_TRUE(kinds[1].forceRun);
    EXPECT_TRUE(kinds[2].forceCrawl);
}

TEST(ZombieKinds, BadFieldsAreRefusedWithOneLineNamingTheField) {
    struct Case {
        std::string text;
        std::string expected;  // after "zombies.json: "
    };
    // Each expected text is matched as a substring, so some stop before the end of the message.
    // 2147483647 still fits a 32-bit int and must be refused by the range alone, while 1e30 fits
    // none and must still be reported as a range error.
    const Case cases[] = {
        {kindsWith(R"(, "attackDistance": true)"), "kinds[1].attackDistance is a bool, expected a number"},
        {kindsWith(R"(, "health": 1e30)"), "kinds[1].health = 1e+30 is out of range (1 to 1000000)"},
        {kindsWith(R"(, "health": 2.5)"), "kinds[1].health = 2.5 is not a whole number"},
        {kindsWith(R"(, "attackPower": 2147483647)"), "kinds[1].attackPower = 2147483647 is out of range (0 to 1000000)"},
        {kindsWith(R"(, "attackDistance": 0.1)"), "kinds[1].attackDistance = 0.1 is out of range (above 0.2 to 100)"},
        {kindsWith(R"(, "triggerDistance": -1)"), "kinds[1].triggerDistance = -1 is out of range"},
        {kindsWith(R"(, "speed": 3)"), "kinds[1] has unknown key \"speed\""},
        {kindsWith(R"(, "groan": "scream")"), "kinds[1].groan = \"scream\" is not a sound of the library"},
        {kindsWith(R"(, "forceRun": true, "forceCrawl": true)"), "kinds[1] sets more than one of forceWalk, forceRun"},
        {R"({"kinds": [{"name": "walker"}, {"name": "walker"}]})", "kinds[1].name = \"walker\" is taken by kinds[0]"},
        {R"({"kinds": [{"name": "../walker"}]})", "kinds[0].name = \"../walker\" is not a plain name"},
        {R"({"kinds": [{"forceRun": true}]})", "kinds[0].name is missing"},
        {R"({"kinds": []})", "kinds is empty"},
        {R"({"kinds": [], "extra": 1})", "top level has unknown key \"extra\""},
        {R"({"kinds": [{"name": "walker"}]} x)", "is not valid JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // One default kind is there beforehand, so a parser that cleared the list or appended to
        // it before failing would change the size.
        std::vector<content::ZombieKind> kinds(1);
        std::string error;
        EXPECT_FALSE(content::parseZombiesText(c.text, "zombies.json", kinds, error));
        EXPECT_EQ(kinds.size(), 1u) << "a refused file changes nothing";
        EXPECT_THAT(error, HasSubstr("zombies.json: "));
        EXPECT_THAT(error, HasSubstr(c.expected));
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
}

}  // namespace
