/*
 * Turns parsed weapon data into object templates and places the finished guns under a holder. A
 * weapon template keeps one shared copy of its data; when instantiated it fills the weapon and
 * upgrade components, adds the clips and builds the model. The clips address parts by path and in
 * absolute local positions, so model and clips both take part names and rest positions from the
 * same shape and rig helpers. A weapon also carries a bullet template for its shots. The last
 * function poses the whole set and then sets the layer rules for bullets.
 */
#include "content/weapon_templates.h"

#include <memory>
#include <string>

#include "effects/bullet.h"
#include "engine/anim/clip_player.h"
#include "engine/audio/audio_source.h"
#include "engine/core/app.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "weapons/upgrades.h"
#include "weapons/weapon.h"

namespace content {

namespace {

using engine::AnimationClip;
using engine::ClipCurve;
using engine::GameObject;
using engine::MeshBuilder;
using engine::MeshData;
using engine::Quat;
using engine::TransformKey;
using engine::Vec3;
using engine::Vec4;

// These colours are written into the mesh data, so guns that share a mesh share them too; the gun
// renderers set no tint of their own.
const Vec4 kMetal{0.16f, 0.16f, 0.18f, 1.0f};
const Vec4 kSteel{0.38f, 0.38f, 0.41f, 1.0f};
const Vec4 kWood{0.46f, 0.28f, 0.14f, 1.0f};
const Vec4 kGrip{0.09f, 0.09f, 0.09f, 1.0f};
const Vec4 kBrass{0.72f, 0.56f, 0.22f, 1.0f};

// With +Z forward and +Y up, pitch(90) turns (0, 0, 1) into (0, -1, 0), so a negative angle raises
// the barrel.
Quat pitch(float degrees) { return engine::angleAxis(degrees, Vec3(1.0f, 0.0f, 0.0f)); }

// One gun's look: the model without its magazine, the magazine about its own origin, where the magazine
// sits, the barrel's tip and where the gun is held in front of the eye. +Z is the barrel's direction.
struct GunShape {
    MeshData body;
    MeshData magazine;
    // Both the resting place of the "Magazine" object and the base value of its reload keys; if
    // the two differed, the magazine would jump when a reload starts.
    Vec3 magazineRest{0.0f};
    Vec3 tip{0.0f};
    // The default suits the two short guns, pistol and revolver; the long guns below set their
    // own.
    Vec3 hold{0.16f, -0.17f, 0.45f};
};

// Boxes are given as centre, full size, colour and turn. The builders write straight into g's two
// meshes. A model name without a branch of its own gets the pistol, so a new model needs a branch
// here as well as acceptance by the parser.
GunShape gunShape(const std::string& model) {
    GunShape g;
    MeshBuilder b(g.body);
    MeshBuilder m(g.magazine);
    if (model == "shotgun") {
        b.box({0.0f, 0.03f, 0.26f}, {0.032f, 0.032f, 0.5f}, kMetal);       // barrel
        b.box({0.0f, 0.02f, 0.0f}, {0.046f, 0.06f, 0.16f}, kSteel);        // receiver
        b.box({0.0f, -0.02f, -0.17f}, {0.04f, 0.07f, 0.22f}, kWood, pitch(8.0f));  // stock
        b.box({0.0f, -0.04f, -0.04f}, {0.03f, 0.08f, 0.04f}, kWood, pitch(-15.0f));  // grip
        // The pump is built as the magazine piece, so the reload clip, which moves whatever is
        // called "Magazine", slides this part on a shotgun.
        m.box({0.0f, 0.0f, 0.0f}, {0.044f, 0.034f, 0.16f}, kWood);         // the pump
        g.magazineRest = {0.0f, -0.005f, 0.2f};
        // The tip is the barrel's front face: centre 0.26 plus half of its length 0.5 gives 0.51.
        // The other models follow the same sum, so move the tip whenever a barrel box changes.
        g.tip = {0.0f, 0.03f, 0.51f};
        g.hold = {0.14f, -0.16f, 0.36f};
    } else if (model == "rifle") {
        b.box({0.0f, 0.03f, 0.04f}, {0.044f, 0.06f, 0.3f}, kMetal);        // receiver
        b.box({0.0f, 0.035f, 0.23f}, {0.046f, 0.046f, 0.14f}, kWood);      // handguard
        b.box({0.0f, 0.045f, 0.37f}, {0.02f, 0.02f, 0.16f}, kSteel);       // barrel
        b.box({0.0f, 0.0f, -0.2f}, {0.04f, 0.07f, 0.2f}, kWood, pitch(6.0f));  // stock
        b.box({0.0f, -0.04f, -0.06f}, {0.03f, 0.08f, 0.04f}, kGrip, pitch(-15.0f));  // grip
        m.box({0.0f, 0.0f, 0.0f}, {0.03f, 0.13f, 0.05f}, kMetal, pitch(15.0f));  // curved magazine
        g.magazineRest = {0.0f, -0.06f, 0.1f};
        g.tip = {0.0f, 0.045f, 0.45f};
        g.hold = {0.14f, -0.16f, 0.36f};
    } else if (model == "sniper") {
        b.box({0.0f, 0.03f, 0.05f}, {0.046f, 0.055f, 0.32f}, kWood);       // stock and fore-end
        b.box({0.0f, 0.045f, 0.42f}, {0.022f, 0.022f, 0.44f}, kMetal);     // barrel
        b.box({0.0f, 0.105f, 0.06f}, {0.04f, 0.04f, 0.24f}, kGrip);        // scope
        b.box({0.0f, 0.07f, 0.06f}, {0.014f, 0.03f, 0.04f}, kMetal);       // scope mount
        b.box({0.035f, 0.05f, -0.02f}, {0.03f, 0.012f, 0.012f}, kSteel);   // bolt handle
        b.box({0.0f, 0.0f, -0.21f}, {0.042f, 0.08f, 0.2f}, kWood, pitch(6.0f));  // butt
        m.box({0.0f, 0.0f, 0.0f}, {0.028f, 0.05f, 0.06f}, kMetal);
        g.magazineRest = {0.0f, -0.015f, 0.06f};
        g.tip = {0.0f, 0.045f, 0.64f};
        g.hold = {0.13f, -0.16f, 0.32f};
    } else if (model == "revolver") {
        b.box({0.0f, 0.05f, 0.12f}, {0.026f, 0.026f, 0.16f}, kSteel);      // barrel
        b.box({0.0f, 0.045f, 0.02f}, {0.036f, 0.05f, 0.07f}, kMetal);      // frame
        b.box({0.0f, -0.02f, -0.02f}, {0.03f, 0.09f, 0.045f}, kWood, pitch(-18.0f));  // grip
        m.box({0.0f, 0.0f, 0.0f}, {0.044f, 0.044f, 0.05f}, kSteel);        // cylinder
        // The bases span -0.028 to -0.024 while the cylinder ends at -0.025, so they stand 0.003
        // proud of it and remain visible.
        m.box({0.0f, 0.0f, -0.026f}, {0.03f, 0.03f, 0.004f}, kBrass);      // cartridge bases
        g.magazineRest = {0.0f, 0.045f, 0.03f};
        g.tip = {0.0f, 0.05f, 0.2f};
    } else {  // pistol, and each gun of a pair
        b.box({0.0f, 0.05f, 0.07f}, {0.034f, 0.038f, 0.2f}, kMetal);       // slide
        b.box({0.0f, 0.022f, 0.06f}, {0.03f, 0.022f, 0.16f}, kSteel);      // frame
        b.box({0.0f, -0.03f, 0.0f}, {0.032f, 0.09f, 0.048f}, kGrip, pitch(-15.0f));  // grip
        b.box({0.0f, 0.0f, 0.05f}, {0.008f, 0.03f, 0.04f}, kMetal);        // trigger guard
        m.box({0.0f, 0.0f, 0.0f}, {0.024f, 0.09f, 0.036f}, kSteel, pitch(-15.0f));
        g.magazineRest = {0.0f, -0.045f, 0.0f};
        g.tip = {0.0f, 0.05f, 0.17f};
    }
    return g;
}

// The lambda owns the mesh data, so it does not depend on the caller's variables. The name is what
// identifies the mesh: use a new one for different geometry.
engine::MeshId registered(engine::Scene& scene, const std::string& name, MeshData data) {
    return scene.app().meshes().shared(name, [d = std::move(data)] { return d; });
}

void addRenderer(GameObject& obj, engine::MeshId mesh) { obj.addComponent<engine::MeshRenderer>().mesh = mesh; }

// A pair is two ordinary pistols, so it uses the pistol's shape and mesh names instead of having
// its own.
std::string gunModel(const WeaponData& d) { return d.isDoubleWeapons ? std::string("pistol") : d.model; }

// Where a gun's parts sit: "Model" carries the look; for a pair, "Model/Right" and "Model/Left" hold one
// pistol each. Every gun has a "Magazine" part.
struct Rig {
    // Right comes first, then left; the same index goes to gunRest(), so both must keep this
    // order. The paths must match the object names given in buildModel().
    std::vector<std::string> guns;  // paths of the guns, from the weapon's root
    Vec3 magazineRest{0.0f};
};

// Distance of each gun from the middle: the two stand at x = 0.17 and x = -0.17, 0.34 apart.
constexpr float kPairSpread = 0.17f;

Rig rigOf(const WeaponData& d) {
    Rig r;
    r.guns = d.isDoubleWeapons ? std::vector<std::string>{"Model/Right", "Model/Left"} : std::vector<std::string>{"Model"};
    r.magazineRest = gunShape(gunModel(d)).magazineRest;
    return r;
}

// A single gun rests at zero because it is "Model" itself, and where it is held is set on the
// weapon's root.
Vec3 gunRest(const WeaponData& d, size_t gun) {
    if (!d.isDoubleWeapons) return Vec3(0.0f);
    return Vec3(gun == 0 ? kPairSpread : -kPairSpread, 0.0f, 0.0f);
}

// The guns' whole model: "Model" with the pieces, the magazines and the muzzles at the barrels' tips.
void buildModel(engine::Scene& scene, GameObject& root, const WeaponData& d) {
    const std::string model = gunModel(d);
    GunShape shape = gunShape(model);
    // Moving the meshes out leaves magazineRest and tip intact, which the two lambdas below still
    // read.
    const engine::MeshId body = registered(scene, "gun_" + model, std::move(shape.body));
    const engine::MeshId magazine = registered(scene, "gun_" + model + "_magazine", std::move(shape.magazine));

    GameObject& look = scene.createObject("Model", &root);
    auto gun = [&](GameObject& parent, const char* name, Vec3 at) -> GameObject& {
        // Without a name the parent itself becomes the gun. A single gun's magazine is then
        // "Model/Magazine", as rigOf() expects, with no extra level in between.
        GameObject& g = name ? scene.createObject(name, &parent) : parent;
        g.transform().setLocalPosition(at);
        addRenderer(g, body);
        GameObject& mag = scene.createObject("Magazine", &g);
        mag.transform().setLocalPosition(shape.magazineRest);
        addRenderer(mag, magazine);
        return g;
    };
    // The flash lands on the barrel's tip: it is asked for 0.3 behind, 0.2 above and 0.1 left of the muzzle.
    auto muzzle = [&](const char* name, Vec3 gunAt) {
        // The muzzle hangs from the root and not from "Model", so the draw, reload and recoil
        // clips do not move it. For the right pistol of a pair it lands at x = 0.17 + 0 + 0.1 =
        // 0.27.
        GameObject& m = scene.createObject(name, &root);
        m.transform().setLocalPosition(gunAt + shape.tip + Vec3(0.1f, -0.2f, 0.3f));
    };
    if (d.isDoubleWeapons) {
        gun(look, "Right", gunRest(d, 0));
        gun(look, "Left", gunRest(d, 1));
        muzzle("Muzzle", gunRest(d, 0));
        muzzle("MuzzleLeft", gunRest(d, 1));
    } else {
        gun(look, nullptr, Vec3(0.0f));
        muzzle("Muzzle", Vec3(0.0f));
    }
}

TransformKey key(float t, Vec3 position, Quat rotation = engine::kIdentityQuat) { return {t, position, rotation}; }

Vec3 holdOf(const WeaponData& d) {
    Vec3 h = gunShape(gunModel(d)).hold;
    if (d.isDoubleWeapons) h.x = 0.0f;
    return h;
}

}  // namespace

// Key times are fractions of the clip lengths in the data, so a changed length stretches the whole
// motion. Positions replace the part's local position, which is why the keys of offset parts
// include their rest.
std::vector<AnimationClip> makeWeaponClips(const WeaponData& d) {
    const Rig rig = rigOf(d);
    const float draw = d.drawClip;
    const float reload = d.reloadClip;
    const float shoot = d.shootClip;
    const Quat down = pitch(50.0f);   // positive pitch looks down
    const Quat tilt = engine::eulerToQuat(Vec3(12.0f, 0.0f, -25.0f));
    const Quat kick = pitch(-10.0f);

    std::vector<AnimationClip> clips;
    // Raised from below the view.
    AnimationClip drawClip{"draw", draw, {}};
    // "Model" ends at zero because the hold offset lives on the root above it; the same clip
    // therefore works for any hold.
    drawClip.curves.push_back({"Model", {key(0.0f, {0.0f, -0.3f, -0.05f}, down), key(draw, Vec3(0.0f))}});
    clips.push_back(std::move(drawClip));

    // Tilted, the magazine drops out and a fresh one goes in (the left one later for a pair).
    AnimationClip reloadClip{"reload", reload, {}};
    // The tilt is held from 15% to 85% of the clip, which covers both magazine insertions below.
    // For a 1.5 second reload that is 0.225 to 1.275 seconds.
    reloadClip.curves.push_back({"Model",
                                 {key(0.0f, Vec3(0.0f)), key(0.15f * reload, {0.0f, -0.05f, 0.0f}, tilt),
                                  key(0.85f * reload, {0.0f, -0.05f, 0.0f}, tilt), key(reload, Vec3(0.0f))}});
    for (size_t i = 0; i < rig.guns.size(); ++i) {
        // Both magazines of a pair leave together and differ only in their return. In a 1.5 second
        // reload they are out at 0.45; the right one starts back at 0.75 and is home at 0.9, the
        // left one at 1.05 and 1.2.
        const float in = i == 0 ? 0.6f : 0.8f;
        const Vec3 rest = rig.magazineRest;
        const Vec3 out = rest + Vec3(0.0f, -0.25f, 0.0f);
        reloadClip.curves.push_back({rig.guns[i] + "/Magazine",
                                     {key(0.0f, rest), key(0.2f * reload, rest), key(0.3f * reload, out),
                                      key((in - 0.1f) * reload, out), key(in * reload, rest), key(reload, rest)}});
    }
    clips.push_back(std::move(reloadClip));

    // Recoil: kicked up and back, then home.
    auto recoil = [&](const std::string& name, const std::vector<size_t>& guns) {
        AnimationClip c{name, shoot, {}};
        for (size_t g : guns) {
            const Vec3 rest = gunRest(d, g);
            // The peak comes after a quarter of the clip, 0.05 seconds into one of 0.2, so the
            // kick is quick and the return slower. Guns left out of the list get no curve here.
            c.curves.push_back({rig.guns[g], {key(0.0f, rest), key(0.25f * shoot, rest + Vec3(0.0f, 0.012f, -0.05f), kick),
                                              key(shoot, rest)}});
        }
        return c;
    };
    if (d.isDoubleWeapons) {
        // Index 0 is the right gun and 1 the left, as in rigOf(); each can also recoil alone.
        clips.push_back(recoil("shoot1", {0, 1}));
        clips.push_back(recoil("shoot_right1", {0}));
        clips.push_back(recoil("shoot_left1", {1}));
    } else {
        clips.push_back(recoil("shoot1", {0}));
    }
    return clips;
}

// The data is captured by value, so the template stays usable after the weapon data it came from
// is gone.
engine::Template makeBulletTemplate(const BulletData& data) {
    return {"Bullet", [data](engine::Scene& scene) -> GameObject& {
                GameObject& root = scene.createObject("Bullet");
                root.setLayer(kBulletLayer);
                auto& body = root.addComponent<engine::RigidBody>();
                // The mass decides the speed, as the impulse is fixed: 100 over a mass of 0.25
                // gives 400 m/s, over 1 gives 100.
                body.setMass(data.mass);
                // Fast and small: swept tests keep it from passing through a limb between two steps.
                body.setContinuousCollision(true);
                root.addComponent<engine::SphereCollider>().setRadius(data.radius);
                root.addComponent<Bullet>();
                // A short tracer along the flight, so the shot can be followed by eye.
                MeshData tracer;
                // Plain white, because all guns share this one tracer mesh; the gun's own colour
                // comes from the renderer's tint.
                MeshBuilder(tracer).box(Vec3(0.0f), {0.025f, 0.025f, 0.3f}, Vec4(1.0f));
                auto& look = root.addComponent<engine::MeshRenderer>();
                look.mesh = registered(scene, "bullet_tracer", std::move(tracer));
                look.tint = data.color;
                return root;
            }};
}

engine::Template makeWeaponTemplate(const WeaponData& data) {
    // Copies of the template's function share this one constant copy instead of duplicating the
    // names and tables.
    auto d = std::make_shared<const WeaponData>(data);
    return {data.name, [d](engine::Scene& scene) -> GameObject& {
                GameObject& root = scene.createObject(d->name);
                // Shown by the weapon controller once it sits under it.
                root.setActive(false);
                auto& w = root.addComponent<Weapon>();
                w.weaponID = d->weaponID;
                w.fireRate = d->fireRate;
                w.damage = d->damage;
                w.isBoltAction = d->isBoltAction;
                w.isDoubleWeapons = d->isDoubleWeapons;
                w.magazines = d->magazines;
                w.magazineCapacity = d->magazineCapacity;
                w.maxMagazines = d->maxMagazines;
                w.bulletTemplate = makeBulletTemplate(d->bullet);
                w.boltActionSound = d->boltActionSound;
                w.drawSound = d->drawSound;
                w.fireSound = d->fireSound;
                w.reloadStartSound = d->reloadStartSound;
                w.clipOutSound = d->clipOutSound;
                w.clipInSound = d->clipInSound;
                w.reloadEndSound = d->reloadEndSound;
                w.leftClipInSound = d->leftClipInSound;
                w.fireEmptySound = d->fireEmptySound;
                w.drawSoundLatency = d->drawSoundLatency;
                w.boltActionSoundLatency = d->boltActionSoundLatency;
                w.reloadStartSoundLatency = d->reloadStartSoundLatency;
                w.clipOutSoundLatency = d->clipOutSoundLatency;
                w.clipInSoundLatency = d->clipInSoundLatency;
                w.reloadEndSoundLatency = d->reloadEndSoundLatency;
                w.waitAfterReload = d->waitAfterReload;
                auto& up = root.addComponent<Upgrades>();
                up.damage = d->upgradeDamage;
                up.magazineCapacity = d->upgradeMagazineCapacity;
                auto& clips = root.addComponent<engine::ClipPlayer>();
                // The clips name parts that buildModel() creates below, so a renamed part must be
                // changed in rigOf() too.
                for (auto& c : makeWeaponClips(*d)) clips.addClip(std::move(c));
                root.addComponent<engine::AudioSource>();
                buildModel(scene, root, *d);
                return root;
            }};
}

// Existing children of the holder are left alone, so a second call adds a second set.
void buildWeaponSet(engine::Scene& scene, GameObject& holder, const std::vector<WeaponData>& weapons) {
    for (const WeaponData& d : weapons) {
        GameObject& w = scene.instantiate(makeWeaponTemplate(d), holder.transform().position(),
                                          holder.transform().rotation(), &holder);
        // The local pose set here is the one that counts; it replaces the pose given to
        // instantiate().
        w.transform().setLocalPosition(holdOf(d));
        w.transform().setLocalRotation(engine::kIdentityQuat);
    }
    // The body is the topmost ancestor, or the holder itself when it has no parent. Attach the
    // holder before calling this, or the rule below is made for the wrong layer.
    GameObject* body = &holder;
    while (body->parent()) body = body->parent();
    auto& physics = engine::PhysicsWorld::of(scene);
    // The rule joins two layers, not two objects: bullets pass everything on the body's layer.
    // That layer is read once here, so a later change of it is not followed.
    physics.setLayerCollision(kBulletLayer, body->layer(), false);
    // Bullets in flight together would otherwise knock each other off course.
    physics.setLayerCollision(kBulletLayer, kBulletLayer, false);
}

}  // namespace content
