#pragma once
#include <map>
#include <string>

// What happened in the current level's fight, kept by the game controller for the state dump, the
// autoplayer's runs and the balance figures. A new scene (every level) starts from zero.
struct LevelStats {
    int shotsFired = 0;
    std::map<std::string, int> hitsByPart;  // bullet hits on live zombies, by the struck part's name
    int limbsLost = 0;                       // parts shot off (a part and the siblings it takes count once)
    int crawlers = 0;                        // zombies that began to crawl
    int killsByBullets = 0;
    int killsByContact = 0;                  // the too-close rule
    int damageTaken = 0;                     // health lost to blows
    int blowsTaken = 0;
    int moneyDropsThrown = 0;
    int moneyDropsCaught = 0;
    int lootPickedUp = 0;
    int lootBanked = 0;
    // Pace, in unscaled seconds of play (the RUNNING state): how long the level ran and the longest
    // stretch with no live zombie within 60 units of the rider (a stall).
    float runningSeconds = 0.0f;
    float lullSeconds = 0.0f;
    float longestLull = 0.0f;
};

// The running level's record, or null outside "Game".
LevelStats* levelStats();
