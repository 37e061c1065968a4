#pragma once
// Level templates: one JSON file per playable level, content/levels/level_NN.json in play order.
//
// A point is {"position": [x, y, z], "rotation": [pitch, yaw, roll]}; rotation (degrees) may be left out.
// The route runs from spawnPoint along +Z. Top-level keys (only spawnPoint is required):
//   "isNight"          bool, default false
//   "spawnPoint"       point: where the rider's body (the middle of its capsule) starts, 1.25 above the
//                      route's ground; step targets stand at the same height
//   "stepKills"        [int, ...]  cumulative kills that finish each step, >= 1, strictly increasing
//   "stepTargets"      [point, ...] where the player rides after each step, one per stepKills entry
//   "cutscene"         {"image": "cutscene_01"}
//   "zombies"          {"active": bool (default true),
//                       "list": [{"type": "walker"|"runner"|"crawler", "position", "rotation", "active",
//                                 "forceIdle", "health" (> 0), "attackPower" (>= 0),
//                                 "triggerDistance" (>= 0; 0 pursues from anywhere)}, ...]}
//   "zombieSpawner"    {"totalZombies" int >= 0, "autoSpawn" bool, "spawnPoints" [point, ...],
//                      "health" int > 0, "attackPower" int >= 0, "spawnStart" >= 0, "spawnDelay" > 0,
//                      "spawnDistance" > 0, "triggerDistance" > 0, "types" non-empty [zombie type, ...],
//                      bools "forceIdle", "forceWalk", "forceRun", "forceCrawl", "randomizeMove"}.
//                      "types" is the pool each new zombie's kind is drawn from (a kind listed twice is drawn
//                      twice as often); without it every kind of zombies.json is drawn.
//                      Wave mode (autoSpawn false) with zombies to spawn needs at least one spawn point.
//   "triggers"         [{"tag": "ZombieTrigger"|"LevelEndTrigger", "position", "rotation",
//                        "size": [x, y, z] (each > 0, default [4, 4, 2]),
//                        "zombies": [index into zombies.list, ...] (ZombieTrigger only, non-empty there),
//                        "triggerLatency": seconds >= 0 (default 1)}, ...]
//   "ambience"         clip name, e.g. "forest_day"
//   "flashLight"       bool, default false
//   "directionalLight" bool, default true
//   "terrain"          {"seed": int, "length": > 0, "width": > 0, "hillHeight": >= 0}
// Every fixed object rejects unknown keys, and a key may appear only once per object, so typos surface.
// Integers may be written as 5 or 5.0. Limits: health 1 to 1000000, attackPower 0 to 1000000, at most 4000
// placed zombies and 1000 entries in any list, a spawner total of at most 10000; every other number
// (coordinates, angles, sizes, distances, seconds) within -10000 to 10000; terrain length 20 to 10000,
// width 10 to 10000, hillHeight 0 to 500; spawnPoint and stepTargets on the terrain (|x| <= width / 2,
// 0 <= z <= length); cutscene image a plain name (letters, digits, _ and -). Zombie types must be kinds of
// content/zombies.json. The file is a regular file of at most 1 MiB, nested at most 32 levels deep.
#include <optional>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "zombies/zombie_spawner_settings.h"

namespace content {

struct PointData {
    engine::Vec3 position{0.0f};
    engine::Vec3 euler{0.0f};  // degrees: pitch about X, yaw about Y, roll about Z
    engine::Quat rotation() const { return engine::eulerToQuat(euler); }
};

struct ZombieData {
    std::string type = "walker";  // "walker" | "runner" | "crawler"
    PointData point;
    bool active = true;
    bool forceIdle = false;
    int health = 100;
    int attackPower = 1;
    std::optional<float> triggerDistance;  // the kind's when not given
};

struct SpawnerData {
    ZombieSpawnerSettings settings;  // a key left out keeps a new spawner's default
    std::vector<PointData> spawnPoints;
    std::vector<std::string> types;  // empty: every kind
};

struct TriggerData {
    std::string tag;  // "ZombieTrigger" | "LevelEndTrigger"
    PointData point;
    engine::Vec3 size{4.0f, 4.0f, 2.0f};
    std::vector<int> zombies;  // indices into LevelData::zombies, ZombieTrigger only
    float triggerLatency = 1.0f;
};

struct TerrainData {
    int seed = 1;
    float length = 400.0f;
    float width = 200.0f;
    float hillHeight = 6.0f;
};

struct LevelData {
    std::string file;  // path as given, used in messages
    bool isNight = false;
    PointData spawnPoint;        // required
    std::vector<int> stepKills;  // cumulative kill counts
    std::vector<PointData> stepTargets;
    std::optional<std::string> cutsceneImage;  // picture name; present => the level has a cutscene
    bool zombiesContainerActive = true;
    // Placed zombies (may be empty; the container "Zombies" exists only if the key "zombies" is present).
    std::vector<ZombieData> zombies;
    bool hasZombiesContainer = false;
    std::optional<SpawnerData> spawner;
    std::vector<TriggerData> triggers;
    std::optional<std::string> ambience;  // ambience clip name
    bool hasFlashLight = false;
    bool hasDirectionalLight = true;
    TerrainData terrain;

    // Active placed zombies (none if the container is inactive).
    int placedActiveZombies() const;
    // Zombies counted at load: active placed zombies + spawner total.
    int totalZombies() const;
    bool hasLevelEndTrigger() const;
};

// Parses one file. On any fault returns false, leaves `out` untouched and sets `error` to ONE line:
// "<file>: <field> <what is wrong>", e.g.
// "content/levels/level_03.json: stepKills[1] = 3 is not greater than stepKills[0] = 3".
bool loadLevel(const std::string& path, LevelData& out, std::string& error);
// As loadLevel, from the file's text (also catches malformed JSON and repeated keys). Malformed JSON reads
// "<file>: line 3, column 17 is not valid JSON: <parser's reason>".
bool parseLevelText(const std::string& text, const std::string& file, LevelData& out, std::string& error);
// Every level_*.json of `dir` in numeric order (file name order for level_NN); fails on the first bad
// file, on a gap or duplicate in the numbering (level_01, level_02, ... must be consecutive from 01),
// on a level_*.json whose middle is not a number, or on a folder without levels.
bool loadLevels(const std::string& dir, std::vector<LevelData>& out, std::string& error);

}  // namespace content
