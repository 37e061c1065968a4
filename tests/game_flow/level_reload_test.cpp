// Playing a level again and again, as RETRY and NEXT LEVEL do all day, holds what one play holds: the
// old level's meshes go with it, and their slots serve the next level's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "support/game_run.h"

namespace {

std::vector<engine::MeshId> levelMeshes(engine::Scene& scene) {
    std::vector<engine::MeshId> owned;
    for (engine::MeshRenderer* r : scene.findComponents<engine::MeshRenderer>(true))
        if (r->ownsMesh) owned.push_back(r->mesh);
    return owned;
}

TEST(LevelReload, PlayingALevelAgainHoldsNoMoreMeshesOrSlotsThanPlayingItOnce) {
    for (int level : {1, 25}) {
        SCOPED_TRACE("level " + std::to_string(level));
        testing_support::GameRun game;
        const engine::MeshRegistry& meshes = game.app->meshes();
        std::vector<engine::MeshId> previous;
        for (int play = 1; play <= 4; ++play) {
            game.load(level);
            const std::vector<engine::MeshId> owned = levelMeshes(game.scene());
            ASSERT_FALSE(owned.empty());
            // The new level's ground takes the slots the old one left: none stand empty.
            EXPECT_EQ(meshes.slotCount(), meshes.liveCount()) << "load " << play;
            if (!previous.empty()) {
                EXPECT_EQ(owned.size(), previous.size()) << "load " << play;
                for (engine::MeshId id : previous) EXPECT_EQ(meshes.get(id), nullptr) << "load " << play;
            }
            previous = owned;
            game.frames(1);
            game.press("LevelProgressWindow/StartButton");
            game.frames(2);
            game.press("CutsceneWindow/CutscenePanel/ContinueButton");
            game.runFor(4.0);
        }
    }
}

}  // namespace
