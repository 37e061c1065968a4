/*
 * Gathers the state of a run into one JSON object and returns it as a single line. The sections
 * come from the app, from GameController::ins and from the active scene; a section whose source is
 * absent is left out, so a reader must expect missing keys, while scene, timeScale and prefs are
 * always written. The ordered JSON type keeps keys in the order they are set here, so moving a
 * block changes the output.
 */
#include "app/state_dump.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core/app.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "game_flow/game_controller.h"
#include "player/first_person_controller.h"
#include "weapons/weapon_controller.h"

namespace app {

namespace {

// Rounded so the line stays short and stable across tiny float differences.
double rounded(float v) { return std::round(static_cast<double>(v) * 1000.0) / 1000.0; }

}  // namespace

std::string dumpState(engine::App& app) {
    nlohmann::ordered_json state;
    engine::Scene* scene = app.activeScene();
    // With no active scene the key is still written, as an empty string.
    state["scene"] = scene ? scene->name() : "";

    if (GameController* gc = GameController::ins) {
        state["gameState"] = gc->gameState;
        state["currentLevel"] = gc->currentLevel;
        state["zombiesKilled"] = gc->zombiesKilled;
        state["totalZombies"] = gc->totalZombies;
        state["liveZombies"] = gc->getZombieCount();
        state["lootedMoney"] = gc->lootedMoney;
    }
    state["timeScale"] = rounded(app.time().timeScale);

    if (scene) {
        if (auto* player = scene->findComponent<FirstPersonController>()) {
            engine::Vec3 p = player->transform().position();
            engine::Vec3 e = player->transform().eulerAngles();
            state["player"] = {{"health", player->health},
                               {"position", {rounded(p.x), rounded(p.y), rounded(p.z)}},
                               {"yaw", rounded(e.y)},
                               {"pitch", rounded(e.x)},
                               {"dead", player->bDead}};
        }
        // The counts are asked for only while there is a current weapon; otherwise the whole
        // weapon section is missing.
        if (auto* weapons = scene->findComponent<WeaponController>(); weapons && weapons->currentWeapon())
            state["weapon"] = {{"index", weapons->weaponIndex},
                               {"bullets", weapons->getBulletCount()},
                               {"magazines", weapons->getMagazineCount()}};
        // Made an array explicitly: a default JSON value is null, and a scene showing no buttons
        // would then print null instead of [].
        nlohmann::ordered_json buttons = nlohmann::ordered_json::array();
        if (auto* ui = scene->system<engine::UiSystem>())
            for (engine::Button* b : ui->shownButtons()) buttons.push_back(b->gameObject().path());
        state["buttons"] = buttons;
        // What a player can read: every shown label with something in it.
        nlohmann::ordered_json texts = nlohmann::ordered_json::object();
        // Keyed by object path, so if two shown labels share a path the later one replaces the
        // earlier.
        for (engine::Text* t : scene->findComponents<engine::Text>())
            if (t->isActiveAndEnabled())
                if (std::string plain = t->plainText(); !plain.empty()) texts[t->gameObject().path()] = plain;
        state["texts"] = texts;
    }
    if (GameController* gc = GameController::ins) {
        const LevelStats& s = gc->stats;
        // An explicit object for the same reason as the arrays above: no hits prints {} and not
        // null.
        nlohmann::ordered_json hits = nlohmann::ordered_json::object();
        for (const auto& [part, n] : s.hitsByPart) hits[part] = n;
        // Kills put down to neither bullets nor contact: 10 killed, 7 by bullets and 2 by contact
        // leave 1.
        const int otherKills = gc->zombiesKilled - s.killsByBullets - s.killsByContact;
        state["stats"] = {{"shotsFired", s.shotsFired},         {"hitsByPart", hits},
                          {"limbsLost", s.limbsLost},           {"crawlers", s.crawlers},
                          {"killsByBullets", s.killsByBullets}, {"killsByContact", s.killsByContact},
                          {"killsOther", otherKills},           {"damageTaken", s.damageTaken},
                          {"blowsTaken", s.blowsTaken},         {"moneyDropsThrown", s.moneyDropsThrown},
                          {"moneyDropsCaught", s.moneyDropsCaught}, {"lootPickedUp", s.lootPickedUp},
                          {"lootBanked", s.lootBanked},
                          {"runningSeconds", rounded(s.runningSeconds)},
                          {"longestLull", rounded(s.longestLull)}};
    }

    nlohmann::ordered_json prefs = nlohmann::ordered_json::object();
    // The stored type is kept: a string "5" comes out in quotes, a whole number 5 without them.
    for (const engine::PrefEntry& e : app.prefs().entries()) {
        if (e.isString)
            prefs[e.key] = e.stringValue;
        else
            prefs[e.key] = e.intValue;
    }
    state["prefs"] = prefs;
    // Replace rather than throw on any odd bytes in a saved string.
    return state.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace app
