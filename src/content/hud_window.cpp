#include "content/hud_window.h"

#include <string>

#include "content/ui_builder.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game_flow/game_controller.h"
#include "game_flow/game_hud.h"
#include "player/first_person_controller.h"
#include "player/screen_damage.h"
#include "weapons/weapon_controller.h"

namespace content {

namespace {

using engine::Vec2;
using engine::Vec4;

const Vec4 kCaption{0.85f, 0.85f, 0.8f, 0.9f};
const Vec4 kReticle{1.0f, 0.25f, 0.15f, 0.95f};

engine::Text& caption(engine::Scene& scene, engine::GameObject& hud, const char* name, const char* text, Vec2 anchor,
                      Vec2 offset, float width) {
    engine::Text& t = makeLabel(scene, hud, name, text, {anchor, offset, {width, 34.0f}}, 22);
    t.setColor(kCaption);
    return t;
}

// Four bars around the middle of the screen, `gap` from it.
void crossBars(engine::Scene& scene, engine::GameObject& parent, float gap, Vec2 bar, Vec4 color, bool diagonal) {
    const Vec2 at[4] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};
    const Vec2 corner[4] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
    for (int i = 0; i < 4; ++i) {
        const Vec2 d = diagonal ? corner[i] : at[i];
        const Vec2 size = diagonal || d.x == 0.0f ? bar : Vec2(bar.y, bar.x);
        makeImage(scene, parent, "Bar" + std::to_string(i), {{0.5f, 0.5f}, d * gap, size}, color);
    }
}

}  // namespace

GameHud& buildHud(engine::Scene& scene, GameController& gc, FirstPersonController& player, WeaponController& weapons) {
    engine::GameObject& hud = makeWindow(scene, "HUD");
    auto& view = hud.addComponent<GameHud>();

    // The centre of the view, where the gun's ray goes.
    makeImage(scene, hud, "AimDot", {{0.5f, 0.5f}, {0.0f, 0.0f}, {4.0f, 4.0f}}, {1.0f, 1.0f, 1.0f, 0.6f});
    engine::GameObject& reticle = makeGroup(scene, hud, "Reticle");
    crossBars(scene, reticle, 18.0f, {4.0f, 16.0f}, kReticle, false);
    view.reticle = &reticle;
    engine::GameObject& marker = makeGroup(scene, hud, "HitMarker");
    crossBars(scene, marker, 12.0f, {7.0f, 7.0f}, {1.0f, 1.0f, 1.0f, 0.95f}, true);
    view.hitMarker = &marker;

    // Top corners: where in the campaign, and what is left of this fight.
    view.levelText = &makeLabel(scene, hud, "LevelText", "LEVEL 1", {{0.0f, 1.0f}, {120.0f, -40.0f}, {200.0f, 50.0f}}, 32);
    view.killsLeftText =
        &makeLabel(scene, hud, "KillsLeftText", "", {{1.0f, 1.0f}, {-160.0f, -40.0f}, {280.0f, 50.0f}}, 28);

    // Bottom left, where no gun is held: rounds in the gun and spare magazines, each under its word.
    caption(scene, hud, "BulletCaption", "BULLETS", {0.0f, 0.0f}, {80.0f, 100.0f}, 140.0f);
    weapons.bulletText = &makeLabel(scene, hud, "BulletText", "0", {{0.0f, 0.0f}, {80.0f, 55.0f}, {140.0f, 56.0f}}, 44);
    caption(scene, hud, "MagazineCaption", "MAGAZINES", {0.0f, 0.0f}, {235.0f, 100.0f}, 150.0f);
    weapons.magazineText =
        &makeLabel(scene, hud, "MagazineText", "0", {{0.0f, 0.0f}, {235.0f, 55.0f}, {150.0f, 56.0f}}, 44);

    // Bottom right.
    caption(scene, hud, "HealthLabel", "HEALTH", {1.0f, 0.0f}, {-100.0f, 100.0f}, 160.0f);
    player.healthText = &makeLabel(scene, hud, "HealthText", "100", {{1.0f, 0.0f}, {-100.0f, 55.0f}, {160.0f, 56.0f}}, 44);

    // Messages: the first levels' hint at a fifth of the height, wrapped to fit a phone held upright; the
    // ammunition warning above the middle, clear of the reticle.
    engine::GameObject& tutorial = makeGroup(scene, hud, "Tutorial");
    makeLabel(scene, tutorial, "Text", "Drag to aim. Your gun fires by itself when a zombie is in the sights.",
              {{0.5f, 0.2f}, {0.0f, 0.0f}, {620.0f, 76.0f}}, 28);
    engine::GameObject& outOfAmmo = makeGroup(scene, hud, "OutOfAmmoMessage");
    makeLabel(scene, outOfAmmo, "Text", "OUT OF AMMO", {{0.5f, 0.62f}, {0.0f, 0.0f}, {520.0f, 76.0f}}, 48)
        .setColor({0.9f, 0.15f, 0.1f, 1.0f});
    gc.tutorial = &tutorial;
    gc.outOfAmmoMessage = &outOfAmmo;

    // The red flash of a hit; it shows itself when the player is hurt and hides once faded.
    engine::GameObject& overlay = makePanel(scene, hud, "ScreenDamage", {1.0f, 1.0f, 1.0f, 0.0f});
    overlay.getComponent<engine::Image>()->setPictureName("screen_damage");
    player.screenDamage = &overlay.addComponent<ScreenDamage>();
    overlay.setActive(false);
    return view;
}

}  // namespace content
