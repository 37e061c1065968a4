// The main menu's clips are filmed over one period of their sets: every moving thing must be back where it
// started after that period, or the clip jumps where it loops.
#include <gtest/gtest.h>

#include <cmath>

#include "base_screens/looped_motion.h"
#include "content/film_sets.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "support/test_app.h"

namespace {

float distance(const engine::Vec3& a, const engine::Vec3& b) { return std::sqrt(glm::dot(a - b, a - b)); }

TEST(FilmSetsTest, EverySetComesBackToItsFirstFrameAfterOnePeriod) {
    for (const std::string& name : content::filmNames()) {
        SCOPED_TRACE(name);
        testing_support::TestApp t;
        ASSERT_TRUE(content::buildFilmSet(t.scene(), name));
        t.frames(1, 0.0f);
        const auto moving = t.scene().findComponents<LoopedMotion>();
        ASSERT_FALSE(moving.empty());
        std::vector<engine::Vec3> at, scale;
        for (const LoopedMotion* m : moving) {
            at.push_back(m->transform().localPosition());
            scale.push_back(m->transform().localScale());
        }
        // Half way through, things have moved; after the whole period they are back.
        t.frames(50, content::kFilmPeriod / 100.0f);
        float moved = 0.0f;
        for (size_t i = 0; i < moving.size(); ++i) moved = std::max(moved, distance(moving[i]->transform().localPosition(), at[i]) +
                                                                             distance(moving[i]->transform().localScale(), scale[i]));
        EXPECT_GT(moved, 0.1f);
        t.frames(50, content::kFilmPeriod / 100.0f);
        for (size_t i = 0; i < moving.size(); ++i) {
            EXPECT_LT(distance(moving[i]->transform().localPosition(), at[i]), 1e-3f) << moving[i]->gameObject().name();
            EXPECT_LT(distance(moving[i]->transform().localScale(), scale[i]), 1e-3f) << moving[i]->gameObject().name();
        }
    }
    testing_support::TestApp t;
    EXPECT_FALSE(content::buildFilmSet(t.scene(), "train_4"));
}

}  // namespace
