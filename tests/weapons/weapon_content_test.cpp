// content/weapons.json: the shipped guns load and build, and a broken file is one line naming the field.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "content/weapon_data.h"
#include "content/weapon_templates.h"
#include "effects/bullet.h"
#include "engine/anim/clip_player.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/mesh_renderer.h"
#include "support/test_app.h"
#include "weapons/upgrades.h"
#include "weapons/weapon.h"

namespace {

// UT_CONTENT_DIR has to come from the build as a string literal. The tests use this path both to
// load the guns and to read the raw text that the broken cases are made from.
const std::string kShipped = std::string(UT_CONTENT_DIR) + "/weapons.json";

// Returns the raw text, so that a test can edit the JSON itself. If the file cannot be opened the
// result is empty, and json::parse then throws in the test that uses it.
std::string shippedText() {
    std::ifstream in(kShipped);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A gun's ID must equal its place in the list, since the saved weapon index and the per-gun
// upgrade keys both rely on that number. More guns may be added at the end without breaking this
// test.
TEST(WeaponsJsonTest, ShippedGunsAreTheShopsSixInOrder) {
    std::vector<content::WeaponData> weapons;
    std::string error;
    ASSERT_TRUE(content::loadWeapons(kShipped, weapons, error)) << error;
    // Stops the test here when the list is short, because the checks below index into it.
    ASSERT_GE(weapons.size(), 6u);
    for (size_t i = 0; i < weapons.size(); ++i) EXPECT_EQ(weapons[i].weaponID, static_cast<int>(i));
    EXPECT_EQ(weapons[0].model, "pistol");
    EXPECT_TRUE(weapons[1].isDoubleWeapons);
    EXPECT_EQ(weapons[2].model, "shotgun");
    EXPECT_EQ(weapons[3].model, "rifle");
    EXPECT_TRUE(weapons[4].isBoltAction);
}

// Each case spoils a fresh copy of the shipped file and expects one line that starts with the
// file's name and gives the path of the bad field. Where a case sets several values, the extra
// ones keep neighbouring rules satisfied whatever numbers the shipped file holds.
TEST(WeaponsJsonTest, BrokenFileIsOneLineNamingTheFieldAndTheFault) {
    using nlohmann::json;
    struct Case {
        const char* what;
        std::function<void(json&)> edit;  // applied to the shipped file
        // Matched as a substring, so wording outside this part may change freely.
        std::string part;                 // the line holds this
    };
    // Upgrade tables may not fall, neither below the gun's own value nor from one level to the
    // next: with damage 20, the table 25, 24, 31 passes at level 0 (25 against 20) and fails at
    // index 1 (24 against 25). The heavy bullet fails on speed: an impulse of 100 on mass 10 gives
    // 10 m/s, under the 40 m/s that the template test asks for.
    const Case cases[] = {
        {"id out of order", [](json& j) { j["weapons"][2]["weaponID"] = 3; }, "weapons[2].weaponID = 3"},
        {"no fire rate", [](json& j) { j["weapons"][0]["fireRate"] = 0; }, "weapons[0].fireRate = 0 is not greater than 0"},
        {"two upgrade levels", [](json& j) { j["weapons"][3]["upgrades"]["damage"] = {30, 40}; },
         "weapons[3].upgrades.damage has 2 levels"},
        {"capacity table short", [](json& j) { j["weapons"][3]["upgrades"]["magazineCapacity"] = {32, 35}; },
         "weapons[3].upgrades.magazineCapacity has 2 levels"},
        {"an upgrade that lowers the damage",
         [](json& j) { j["weapons"][3]["damage"] = 20; j["weapons"][3]["upgrades"]["damage"] = {25, 24, 31}; },
         "weapons[3].upgrades.damage[1] = 24 is below damage[0] = 25"},
        {"a first upgrade below the gun",
         [](json& j) { j["weapons"][2]["damage"] = 200; j["weapons"][2]["upgrades"]["damage"] = {150, 210, 220}; },
         "weapons[2].upgrades.damage[0] = 150 is below the gun's own damage = 200"},
        {"an upgrade that shrinks the magazine",
         [](json& j) {
             // Damage 20 under 25, 28, 31 and capacity 30 under 32 are both in order, which leaves
             // the drop from 35 to 31 as the fault to report.
             j["weapons"][3]["damage"] = 20;
             j["weapons"][3]["magazineCapacity"] = 30;
             j["weapons"][3]["upgrades"] = {{"damage", {25, 28, 31}}, {"magazineCapacity", {32, 35, 31}}};
         },
         "weapons[3].upgrades.magazineCapacity[2] = 31 is below magazineCapacity[1] = 35"},
        {"unknown sound", [](json& j) { j["weapons"][1]["fireSound"] = "pistl_shot"; }, "weapons[1].fireSound = \"pistl_shot\""},
        {"pair without its flag", [](json& j) { j["weapons"][1].erase("isDoubleWeapons"); }, "weapons[1].model"},
        {"pair without its left magazine sound", [](json& j) { j["weapons"][1].erase("leftClipInSound"); },
         "weapons[1].leftClipInSound is missing"},
        {"bolt action without its sound", [](json& j) { j["weapons"][4].erase("boltActionSound"); },
         "weapons[4].boltActionSound is missing"},
        {"heavy bullet", [](json& j) { j["weapons"][2]["bullet"]["mass"] = 10; }, "weapons[2].bullet.mass = 10 gives 10 m/s"},
        {"too many magazines", [](json& j) { j["weapons"][0]["magazines"] = 9; }, "weapons[0].magazines = 9 is above"},
        {"typo", [](json& j) { j["weapons"][5]["damgae"] = 5; }, "weapons[5] has unknown key \"damgae\""},
        {"name taken", [](json& j) { j["weapons"][5]["name"] = "Pistol"; }, "weapons[5].name = \"Pistol\" is taken"},
        {"no weapons", [](json& j) { j["weapons"] = json::array(); }, "weapons is empty"},
    };
    const json shipped = json::parse(shippedText());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A copy for each case, so one case's edit never reaches the next.
        json j = shipped;
        c.edit(j);
        // Starts with one element so that a change shows: a cleared list would have size 0, and a
        // loaded one the number of guns in the file.
        std::vector<content::WeaponData> out(1);
        std::string error;
        EXPECT_FALSE(content::parseWeaponsText(j.dump(), "content/weapons.json", out, error));
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        // rfind with position 0 matches only at the very start, so this is a starts-with test. The
        // name is just the label passed in above; the text comes from memory.
        EXPECT_EQ(error.rfind("content/weapons.json: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.part), std::string::npos) << error;
        EXPECT_EQ(out.size(), 1u) << "a failed load leaves the list alone";
    }
    // Text that is not a clean JSON object.
    for (auto [text, part] : {std::pair<std::string, std::string>{"{\"weapons\": [", "not valid JSON"},
                              {"{\"weapons\": [], \"weapons\": []}", "top level has key \"weapons\" twice"}}) {
        // The repeated key has to be given as text: a json object holds a key once, so no edit
        // followed by dump could produce it.
        std::vector<content::WeaponData> out;
        std::string error;
        EXPECT_FALSE(content::parseWeaponsText(text, "w.json", out, error));
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        EXPECT_NE(error.find(part), std::string::npos) << error;
    }
    std::vector<content::WeaponData> out;
    std::string error;
    // Opening the file is the step that parseWeaponsText does not cover, and here the message must
    // begin with the path that was asked for.
    EXPECT_FALSE(content::loadWeapons("/nonexistent/weapons.json", out, error));
    EXPECT_NE(error.find("/nonexistent/weapons.json: cannot be opened"), std::string::npos) << error;
}

TEST(WeaponTemplatesTest, EveryShippedGunCarriesItsPartsClipsAndAFastBullet) {
    std::vector<content::WeaponData> weapons;
    std::string error;
    ASSERT_TRUE(content::loadWeapons(kShipped, weapons, error)) << error;
    testing_support::TestApp t;
    for (const content::WeaponData& d : weapons) {
        SCOPED_TRACE(d.name);
        engine::GameObject& root = t.scene().instantiate(content::makeWeaponTemplate(d));
        EXPECT_FALSE(root.activeSelf()) << "waits for the controller";
        auto* weapon = root.getComponent<Weapon>();
        ASSERT_NE(weapon, nullptr);
        EXPECT_EQ(weapon->damage, d.damage);
        EXPECT_EQ(root.getComponent<Upgrades>()->levelCount(), static_cast<int>(d.upgradeDamage.size()));
        ASSERT_NE(root.child("Muzzle"), nullptr);
        // The left muzzle must exist for a pair and be absent for a single gun.
        EXPECT_EQ(root.child("MuzzleLeft") != nullptr, d.isDoubleWeapons);
        EXPECT_FALSE(root.getComponentsInChildren<engine::MeshRenderer>(true).empty());

        auto* clips = root.getComponent<engine::ClipPlayer>();
        ASSERT_NE(clips, nullptr);
        // These are the clip names a gun plays: a pair alternates between its two shoot clips, a
        // single gun uses shoot1.
        std::vector<std::string> needed{"draw", "reload"};
        if (d.isDoubleWeapons) {
            needed.insert(needed.end(), {"shoot_right1", "shoot_left1"});
        } else {
            needed.push_back("shoot1");
        }
        // The clips are built again from the data to get at their curve paths. A clip player still
        // plays a clip whose curve names a part that does not exist, so a misspelt path would
        // otherwise just leave that part still.
        for (const auto& clip : content::makeWeaponClips(d)) {
            for (const auto& curve : clip.curves)
                EXPECT_NE(root.find(curve.path), nullptr) << clip.name << " moves a missing " << curve.path;
        }
        // clipLength gives 0 for a clip that was never added, so a length above 0 also proves that
        // the clip is there.
        for (const std::string& name : needed) EXPECT_GT(clips->clipLength(name), 0.0f) << name;
        EXPECT_FLOAT_EQ(clips->clipLength("reload"), d.reloadClip);

        engine::GameObject& bullet = t.scene().instantiate(weapon->bulletTemplate);
        EXPECT_EQ(bullet.layer(), content::kBulletLayer);
        ASSERT_NE(bullet.getComponent<Bullet>(), nullptr);
        auto* body = bullet.getComponent<engine::RigidBody>();
        ASSERT_NE(body, nullptr);
        EXPECT_TRUE(body->continuousCollision());
        // The launch impulse divided by the mass is the speed. With an impulse of 100 the limits
        // of 40 and 400 m/s allow masses from 2.5 down to 0.25. Even 40 m/s covers about 0.67 m in
        // a 1/60 s frame, which is why continuous collision is required above.
        const float speed = content::kShotImpulse / body->mass();
        EXPECT_GE(speed, 40.0f);
        EXPECT_LE(speed, 400.0f);
    }
}

}  // namespace
