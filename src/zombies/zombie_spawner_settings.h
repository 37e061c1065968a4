#pragma once

// What a level sets on its ZombieSpawner; the defaults are a new spawner's. Passed on to every new zombie
// are the force flags, randomizeMove, health, attackPower and triggerDistance.
struct ZombieSpawnerSettings {
    bool autoSpawn = false;  // false: waves at the spawn points; true: one at a time ahead of the player
    bool forceIdle = false;
    bool forceWalk = false;
    bool forceRun = false;
    bool forceCrawl = false;
    bool randomizeMove = false;
    int health = 100;
    int attackPower = 1;
    float spawnDistance = 70.0f;  // single mode: how far ahead of the player along world z
    float triggerDistance = 70.0f;
    int totalZombies = 0;
    float spawnStart = 3.0f;  // seconds from the first enable to the first spawn
    float spawnDelay = 0.5f;  // seconds between waves or single spawns
};
