#pragma once
// A player's weapon set without the player's ride: a body, its main camera with the shake, the holder and
// guns configured in code, a running game controller with its out-of-ammo message, and the two labels.
#include <functional>
#include <string>
#include <vector>

#include "content/weapon_templates.h"
#include "engine/anim/clip_player.h"
#include "engine/audio/audio_source.h"
#include "engine/core/app.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/text.h"
#include "game_flow/game_controller.h"
#include "player/camera_shake.h"
#include "player/first_person_controller.h"
#include "support/test_app.h"
#include "weapons/upgrades.h"
#include "weapons/weapon.h"
#include "weapons/weapon_controller.h"

namespace weapons_testing {

inline constexpr float kDraw = 0.4f;
inline constexpr float kReload = 1.0f;
inline constexpr float kShoot = 0.1f;

struct WeaponRig {
    testing_support::TestApp t;
    GameController* gc = nullptr;
    engine::GameObject* outOfAmmo = nullptr;
    engine::GameObject* body = nullptr;
    CameraShake* shake = nullptr;
    engine::GameObject* holder = nullptr;
    WeaponController* controller = nullptr;
    engine::Text* bulletLabel = nullptr;
    engine::Text* magazineLabel = nullptr;
    std::vector<Weapon*> guns;

    WeaponRig() {
        engine::Scene& s = scene();
        engine::GameObject& gcObj = s.createObject("GameController");
        gc = &gcObj.addComponent<GameController>();
        outOfAmmo = &s.createObject("OutOfAmmoMessage");
        gc->outOfAmmoMessage = outOfAmmo;

        body = &s.createObject("Player");
        body->setLayer(8);
        // Only its forward is used: the aim of the shots. Its ride stays off.
        body->addComponent<FirstPersonController>().setEnabled(false);
        engine::GameObject& cam = s.createObject("Main Camera", body);
        cam.setTag("MainCamera");
        cam.transform().setLocalPosition({0.0f, 2.2f, 0.0f});
        shake = &cam.addComponent<CameraShake>();
        holder = &s.createObject("WeaponHolder", &cam);

        engine::GameObject& hud = s.createObject("HUD");
        bulletLabel = &s.createObject("BulletText", &hud).addComponent<engine::Text>();
        magazineLabel = &s.createObject("MagazineText", &hud).addComponent<engine::Text>();
    }

    engine::Scene& scene() { return t.scene(); }
    engine::App& app() { return *t.app; }
    float timeScale() { return app().time().timeScale; }
    void savePref(const std::string& key, int value) {
        app().prefs().setInt(key, value);
        app().prefs().save();
    }

    // A gun under the holder, hidden until the controller shows it, with clips of known lengths.
    Weapon& addGun(const std::function<void(Weapon&, Upgrades&)>& configure = {}) {
        engine::GameObject& obj = scene().createObject("Gun" + std::to_string(guns.size()), holder);
        obj.setActive(false);
        obj.transform().setLocalPosition({0.2f, -0.2f, 0.4f});
        Weapon& w = obj.addComponent<Weapon>();
        w.weaponID = static_cast<int>(guns.size());
        w.bulletTemplate = content::makeBulletTemplate(content::BulletData{});
        w.fireSound = "pistol_shot";
        w.drawSound = "draw";
        w.clipOutSound = "mag_out";
        w.clipInSound = "mag_in";
        w.leftClipInSound = "mag_in";
        Upgrades& up = obj.addComponent<Upgrades>();
        auto& clips = obj.addComponent<engine::ClipPlayer>();
        for (auto [name, length] : {std::pair{"draw", kDraw}, {"reload", kReload}, {"shoot1", kShoot},
                                    {"shoot_right1", kShoot}, {"shoot_left1", kShoot}})
            clips.addClip({name, length, {}});
        obj.addComponent<engine::AudioSource>();
        engine::GameObject& right = scene().createObject("Muzzle", &obj);
        right.transform().setLocalPosition({0.1f, 0.0f, 1.0f});
        engine::GameObject& left = scene().createObject("MuzzleLeft", &obj);
        left.transform().setLocalPosition({-0.5f, 0.0f, 1.0f});
        if (configure) configure(w, up);
        guns.push_back(&w);
        return w;
    }

    // Adds the controller over the guns, lets the game run and draws the saved weapon to the end.
    void arm() {
        controller = &holder->addComponent<WeaponController>();
        controller->bulletText = bulletLabel;
        controller->magazineText = magazineLabel;
        t.frames(1);  // the game controller starts: no level, so it runs at once
        controller->OnGameStarted();
        t.runFor(kDraw);
    }

    // One gun, armed and drawn.
    Weapon& armedGun(const std::function<void(Weapon&, Upgrades&)>& configure = {}) {
        Weapon& w = addGun(configure);
        arm();
        return w;
    }

    // Holds the trigger through the controller for `frames` frames.
    void holdTrigger(int frames) {
        for (int i = 0; i < frames; ++i) {
            controller->fire();
            t.frames(1);
        }
    }
};

}  // namespace weapons_testing
