// The forest generator on a real level with the game controller and player, using plain marker templates.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "content/forest_templates.h"
#include "content/level_data.h"
#include "engine/render/mesh_renderer.h"
#include "content/level_template.h"
#include "engine/core/app.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "game_flow/game_controller.h"
#include "game_flow/level.h"
#include "player/first_person_controller.h"
#include "support/test_app.h"
#include "world/forest_generator.h"

namespace {

// The builder captures the name by copy because it runs later, when the argument may be gone.
// Objects made from the template carry that name, which is how named() finds them.
engine::Template marker(const std::string& name) {
    return {name, [name](engine::Scene& s) -> engine::GameObject& { return s.createObject(name); }};
}

class ForestTest : public ::testing::Test {
protected:
    testing_support::TestApp t{7};
    GameController* gc = nullptr;
    ForestGenerator* forest = nullptr;

    void SetUp() override {
        content::LevelData level;
        std::string error;
        ASSERT_TRUE(content::parseLevelText(
            R"({"spawnPoint": {"position": [3, 0, 0]}, "triggers": [{"tag": "LevelEndTrigger", "position": [3, 0, 390]}]})", "forest.json",
            level, error))
            << error;
        engine::Scene& s = t.scene();
        auto& player = s.createObject("Player").addComponent<FirstPersonController>();
        gc = &s.createObject("GameController").addComponent<GameController>();
        gc->LevelTemplates = {content::makeLevelTemplate(level, 1)};
        gc->player = &player;
        t.frames(1);  // the level loads and the player is placed, facing +Z, 20 degrees down
        // A walking player would drift from x = 3, z = 0, the origin that the tests below measure
        // placed objects from.
        player.stopWalking();
        // Added only once the level has loaded, since the next line reads through getLevel(). The
        // templates are filled in before another frame runs, because the generator's set-up places
        // its first pieces on that frame.
        forest = &s.createObject("Forest").addComponent<ForestGenerator>();
        forest->terrain = gc->getLevel()->terrain;
        forest->treeTemplates = {marker("Tree")};
        forest->grassTemplates = {marker("Grass")};
        forest->railRoadTemplates = {marker("Rail")};
        forest->objectTemplates = {marker("Cart")};
    }

    // Descends from each root instead of checking the roots alone, since placed pieces can hang
    // under another object, as the rails do under the level. Results keep the visiting order,
    // which the tree test relies on to match trees with distances.
    std::vector<engine::GameObject*> named(const std::string& name) {
        std::vector<engine::GameObject*> out;
        for (auto& r : t.scene().roots()) r->visit(true, [&](const engine::GameObject& o) {
                if (o.name() == name) out.push_back(const_cast<engine::GameObject*>(&o));
                return true;
            });
        return out;
    }
};

TEST_F(ForestTest, SetUpPlacesTreePairsAlongTheRouteAtTheirDistances) {
    gc->gameState = GameController::PAUSED;  // only the set-up places anything
    t.frames(1);
    auto trees = named("Tree");
    ASSERT_EQ(trees.size(), 18u);
    // Two trees stand at each of these nine distances, giving the 18 above; i / 2 maps trees 0 and
    // 1 to 10, trees 2 and 3 to 20, and so on.
    const float ds[] = {10, 20, 30, 50, 70, 90, 110, 130, 150};
    for (size_t i = 0; i < trees.size(); ++i) {
        engine::Vec3 p = trees[i]->transform().position();
        // Distances run along the player's view, which points 20 degrees down, so the ground share
        // is cos 20 = 0.9397: a distance of 10 lands at z = 9.397.
        EXPECT_NEAR(p.z, 0.9397f * ds[i / 2], 0.01f) << i;
        float side = std::abs(p.x - 3.0f);
        EXPECT_GE(side, 17.0f);
        EXPECT_LE(side, 20.0f);
        float s = trees[i]->transform().localScale().x;
        EXPECT_GE(s, 2.0f);
        EXPECT_LE(s, 3.0f);
    }
    auto grass = named("Grass");
    ASSERT_EQ(grass.size(), 16u);
    for (auto* g : grass) {
        EXPECT_LE(std::abs(g->transform().position().x - 3.0f), 10.0f);
        engine::Vec3 sc = g->transform().localScale();
        // Whatever the overall size, the proportions hold: width is 2.5 times the height and depth
        // 1.5 times.
        EXPECT_NEAR(sc.x / sc.y, 2.5f, 1e-4f);
        EXPECT_NEAR(sc.z / sc.y, 1.5f, 1e-4f);
    }
}

TEST_F(ForestTest, NothingNewOutsideRunningAndEverythingGoesAfterAMinute) {
    gc->gameState = GameController::LEVEL_FAILED;
    t.frames(1);
    const size_t afterSetUp = named("Tree").size();
    t.runFor(30.0);
    EXPECT_EQ(named("Tree").size(), afterSetUp);
    // Together with the 30 s above this makes 61 s, just past the 60 s a placed piece lives.
    t.runFor(31.0);
    EXPECT_TRUE(named("Tree").empty());
    EXPECT_TRUE(named("Grass").empty());
}

TEST_F(ForestTest, RunningKeepsPlacingAheadAndStaysBounded) {
    gc->gameState = GameController::RUNNING;
    // Well beyond one 60 s lifetime, so the set-up's trees are gone and those counted were placed
    // while running.
    t.runFor(150.0);
    auto trees = named("Tree");
    // Two every 3 to 6 s, each living 60 s.
    EXPECT_GE(trees.size(), 20u);
    // At the fastest pace 60 / 3 = 20 pairs are alive, or 40 trees, with one more pair allowed at
    // the boundary. The slowest pace gives 60 / 6 = 10 pairs, the lower bound of 20.
    EXPECT_LE(trees.size(), 42u);
    for (auto* tr : trees) EXPECT_NEAR(tr->transform().position().z, 0.9397f * 160.0f, 0.5f);
    auto rails = named("Rail"), carts = named("Cart");
    // Rails and carts depend on a roll, so a run may lack one kind; only the absence of both
    // fails.
    EXPECT_FALSE(rails.empty() && carts.empty());
    for (auto* r : rails) {
        EXPECT_EQ(r->parent(), &gc->getLevel()->gameObject());
        EXPECT_NEAR(r->transform().eulerAngles().y, 0.0f, 1e-3f);  // never turned
        // The sign is kept, unlike for the carts below: rails belong on the negative x side only,
        // while carts may stand on either.
        float offset = r->transform().position().x - 3.0f;
        EXPECT_GE(offset, -20.0f);
        EXPECT_LE(offset, -10.0f);
    }
    for (auto* c : carts) {
        float side = std::abs(c->transform().position().x - 3.0f);
        EXPECT_GE(side, 10.0f);
        EXPECT_LE(side, 12.0f);
    }
}

TEST_F(ForestTest, ObjectRollIsSpentWhileTheTimerIsAhead) {
    gc->gameState = GameController::PAUSED;
    // Lets the set-up finish first, so the rail count taken below can change only through the
    // direct calls.
    t.frames(1);
    forest->nextObjectTime = t.app->time().time + 100.0;
    const size_t before = named("Rail").size();
    // Frequency 1 always passes the roll, so only the timer holds it back.
    forest->generateObject(forest->railRoadTemplates, 1, 160.0f, 1.0f, ForestGenerator::PLACE_INSIDE, -15.0f, 0.4f,
                           {1.0f, 1.0f}, true, false);
    EXPECT_EQ(named("Rail").size(), before);
    forest->nextObjectTime = 0.0;
    forest->generateObject(forest->railRoadTemplates, 1, 160.0f, 1.0f, ForestGenerator::PLACE_INSIDE, -15.0f, 0.4f,
                           {1.0f, 1.0f}, true, false);
    EXPECT_EQ(named("Rail").size(), before + 1);
    // A successful placement closes the timer again for at least 10 s from now.
    EXPECT_GE(forest->nextObjectTime, t.app->time().time + 10.0);
    // Frequency 0 never passes, even with the timer open.
    forest->nextObjectTime = 0.0;
    forest->generateObject(forest->objectTemplates, 1, 160.0f, 0.0f, ForestGenerator::PLACE_OUTSIDE, 0.0f, 0.0f,
                           {1.0f, 1.0f}, true, true);
    // A failed roll leaves the timer untouched. Had it passed, the value would have moved beyond
    // the current time, as it did for the rail above.
    EXPECT_DOUBLE_EQ(forest->nextObjectTime, 0.0);
}

TEST(ForestPieces, EveryPieceBuildsAModelWithItsOwnMesh) {
    testing_support::TestApp t;
    const content::ForestTemplates& pieces = content::forestTemplates();
    EXPECT_GE(pieces.trees.size(), 3u);
    EXPECT_GE(pieces.objects.size(), 5u);
    std::set<engine::MeshId> meshes;
    for (const auto* list : {&pieces.trees, &pieces.grass, &pieces.rails, &pieces.objects})
        for (const engine::Template& tmpl : *list) {
            SCOPED_TRACE(tmpl.name);
            engine::GameObject& root = t.scene().instantiate(tmpl);
            auto* r = root.getComponentInChildren<engine::MeshRenderer>();
            // Both pointer checks are ASSERTs because the lines after them dereference the result.
            ASSERT_NE(r, nullptr);
            ASSERT_NE(t.app->meshes().get(r->mesh), nullptr);
            EXPECT_GT(t.app->meshes().get(r->mesh)->triangleCount(), 0u);
            meshes.insert(r->mesh);
        }
    // The set drops duplicates, so two pieces sharing one mesh would leave it smaller than the
    // number of templates.
    EXPECT_EQ(meshes.size(), pieces.trees.size() + pieces.grass.size() + pieces.rails.size() + pieces.objects.size());
}

}  // namespace
