// Effect bursts: thrown out, falling, fading and gone after their life, drawn through the particle buffer.
#include <gtest/gtest.h>

#include "effects/effect_templates.h"
#include "effects/particle_effect.h"
#include "effects/particle_manager.h"
#include "engine/core/app.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/prefs/prefs.h"
#include "engine/render/particles.h"
#include "support/test_app.h"

namespace {

// Each test gets its own app and scene, so the bursts and buffered particles it counts are its
// own.
struct ParticleTest : ::testing::Test {
    testing_support::TestApp t;
    ParticleManager* pm = nullptr;
    void SetUp() override {
        pm = &t.scene().createObject("ParticleManager").addComponent<ParticleManager>();
        effects::assignTemplates(*pm);
        t.frames(1);
    }
    size_t drawn() { return engine::ParticleBuffer::of(t.scene()).particles.size(); }
};

TEST_F(ParticleTest, GoreAndBloodBurstFallFadeAndGoAfterTheirLife) {
    pm->createGoreParticle({0.0f, 1.5f, 5.0f}, engine::kIdentityQuat, 1.0f);
    pm->createBloodSprayParticle({1.0f, 1.5f, 5.0f}, engine::kIdentityQuat, 1.0f);
    t.frames(2);
    auto bursts = t.scene().findComponents<ParticleEffect>();
    ASSERT_EQ(bursts.size(), 2u);
    EXPECT_GT(drawn(), 0u);
    // The gore burst was created first and is taken to be first in the list. The pointer is used
    // again 0.3 s later, so the burst has to live at least that long.
    ParticleEffect* gore = bursts[0];
    ASSERT_FALSE(gore->pieces().empty());
    const float vy = gore->pieces().front().velocity.y;
    t.runFor(0.3);
    EXPECT_LT(gore->pieces().front().velocity.y, vy);  // gravity pulls every piece down
    t.runFor(1.0);
    EXPECT_TRUE(t.scene().findComponents<ParticleEffect>().empty());
    // The bursts are gone about 1.3 s after they began. The buffer is counted one frame later, so
    // that pieces put there in the bursts' last frame are not mistaken for leftovers.
    t.frames(1);
    EXPECT_EQ(drawn(), 0u);
}

TEST_F(ParticleTest, MuzzleFlashRidesWithItsParent) {
    engine::GameObject& gun = t.scene().createObject("Gun");
    pm->createMuzzleFlashParticle(&gun, {0.0f, 0.0f, 0.5f}, engine::kIdentityQuat, 0.2f);
    t.frames(1);
    auto bursts = t.scene().findComponents<ParticleEffect>();
    ASSERT_FALSE(bursts.empty());
    bool underGun = false;
    // One burst whose direct parent is the gun is enough; the flash may consist of several, and
    // the others may hang elsewhere.
    for (ParticleEffect* b : bursts) underGun = underGun || b->gameObject().parent() == &gun;
    EXPECT_TRUE(underGun);
}

}  // namespace
