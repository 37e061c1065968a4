/*
 * Loads the game's levels from a folder of numbered JSON files and refuses any level that breaks
 * the rules checked here. loadLevels lists and orders the files, then sends each through
 * loadLevel, parseLevelText and parseLevel, where a Reader fills a LevelData field by field and
 * afterwards checks the fields against one another. The Reader's methods return false at the first
 * fault, so their && chains stop there and one message travels back up. Results are built in local
 * objects and moved to the caller only on success, so a fault leaves the caller's data as it was.
 */
#include "content/level_data.h"

#include "content/json_text.h"

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <set>
#include <string_view>
#include <utility>

namespace content {

// An inactive container switches off every zombie in it, whatever their own active flags say. The
// list itself keeps its entries, so trigger indices into it still hold.
int LevelData::placedActiveZombies() const {
    if (!zombiesContainerActive) return 0;
    return static_cast<int>(std::count_if(zombies.begin(), zombies.end(), [](const ZombieData& z) { return z.active; }));
}

// The kills a level can offer, which the stepKills checks are measured against. With the limits
// below, a parsed level reaches at most 4000 + 10,000, far inside an int.
int LevelData::totalZombies() const { return placedActiveZombies() + (spawner ? spawner->settings.totalZombies : 0); }

bool LevelData::hasLevelEndTrigger() const {
    return std::any_of(triggers.begin(), triggers.end(),
                       [](const TriggerData& t) { return t.tag == "LevelEndTrigger"; });
}

namespace {

using nlohmann::json;

constexpr std::string_view kZombieTypes[] = {"walker", "runner", "crawler"};
constexpr std::string_view kZombieTrigger = "ZombieTrigger";
constexpr std::string_view kLevelEndTrigger = "LevelEndTrigger";
constexpr std::string_view kFilePrefix = "level_";
constexpr std::string_view kFileSuffix = ".json";

// Far beyond any level, yet small enough that sums and products of them stay inside an int: a zombie's
// blow is its attack power times up to 4, and a zombie from level 3 on gets 200 more health.
constexpr int kMaxHealth = 1'000'000;
constexpr int kMaxAttackPower = 1'000'000;
// Loading is linear; 4000 placed zombies load in about a second, and crowd benchmarks use 2000.
constexpr int kMaxPlacedZombies = 4000;
constexpr int kMaxSpawnerZombies = 10'000;
constexpr std::size_t kMaxListEntries = 1000;
// Every coordinate, angle, size, distance and time of a level (metres, degrees, seconds).
constexpr double kMaxMagnitude = 10'000.0;
constexpr double kMinTerrainLength = 20.0;
constexpr double kMinTerrainWidth = 10.0;
constexpr double kMaxHillHeight = 500.0;
constexpr std::size_t kMaxPictureName = 64;

std::string countOf(std::size_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// The lower limit a number must meet. It is separate from the numeric range so that a message can
// say "is negative" or "is not greater than 0" instead of quoting a range.
enum class Bound { Any, NonNegative, Positive, AtLeastOne };

// Fills a LevelData from parsed JSON. Absent optional keys leave the struct's own defaults in
// place, so a field must hold its default before it is read. After a false return the LevelData
// may be half filled and has to be thrown away.
class Reader : public JsonFieldReader {
public:
    using JsonFieldReader::JsonFieldReader;

    bool level(const json& j, LevelData& d);

private:


    template <typename F>
    bool array(const json& v, const std::string& path, std::string_view expected, F&& readItem,
               std::size_t maxEntries = kMaxListEntries) {
        if (!v.is_array()) return wrongType(v, path, expected);
        // The size is checked before any item is read, so an oversized list costs nothing to
        // refuse. readItem gets the item, its path such as "triggers[2]", and its index.
        if (v.size() > maxEntries)
            return fail(path, "has " + std::to_string(v.size()) + " entries, more than " + std::to_string(maxEntries));
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (!readItem(v[i], indexPath(path, i), i)) return false;
        }
        return true;
    }

    // `x` is the number already converted and `v` the value as written, used only for the message.
    // NaN would fail the comparisons with a misleading text, so asFloat rules it out before
    // calling this.
    bool bound(const json& v, const std::string& path, double x, Bound b) {
        switch (b) {
            case Bound::Any: return true;
            case Bound::NonNegative: return x >= 0.0 || fail(path, "= " + shownJson(v) + " is negative");
            case Bound::Positive: return x > 0.0 || fail(path, "= " + shownJson(v) + " is not greater than 0");
            case Bound::AtLeastOne: return x >= 1.0 || fail(path, "= " + shownJson(v) + " is less than 1");
        }
        return true;
    }


    // Writes `out` only when every check has passed. The JSON library keeps unsigned, signed and
    // floating numbers apart, and each kind is brought to a long long in its own way before the
    // shared limits apply.
    bool asInt(const json& v, const std::string& path, int& out, Bound b = Bound::Any, int max = INT_MAX) {
        if (!v.is_number()) return wrongType(v, path, "an integer");
        long long n = 0;
        if (v.is_number_unsigned()) {
            auto u = v.get<std::uint64_t>();
            // Compared while still unsigned: a value above the signed 64-bit range would turn
            // negative in the cast and could slip past an upper limit.
            if (u > static_cast<std::uint64_t>(INT_MAX)) return fail(path, "= " + shownJson(v) + " is out of range");
            n = static_cast<long long>(u);
        } else if (v.is_number_integer()) {
            n = v.get<std::int64_t>();
        } else {
            // 5.0 from a tool that writes every number as a float is still 5.
            double x = v.get<double>();
            if (std::trunc(x) != x) return fail(path, "= " + shownJson(v) + " is not a whole number");
            // The range is tested before the cast because converting a double that does not fit
            // the integer type is undefined behaviour.
            if (x < INT_MIN || x > INT_MAX) return fail(path, "= " + shownJson(v) + " is out of range");
            n = static_cast<long long>(x);
        }
        if (n < INT_MIN || n > INT_MAX) return fail(path, "= " + shownJson(v) + " is out of range");
        // The bound goes before the maximum, so a health of 0 reads "is not greater than 0" and
        // one of 2000000 reads "is more than 1000000".
        if (!bound(v, path, static_cast<double>(n), b)) return false;
        if (n > max) return fail(path, "= " + shownJson(v) + " is more than " + std::to_string(max));
        out = static_cast<int>(n);
        return true;
    }

    bool asFloat(const json& v, const std::string& path, float& out, Bound b = Bound::Any,
                 double min = -kMaxMagnitude, double max = kMaxMagnitude) {
        if (!v.is_number()) return wrongType(v, path, "a number");
        double x = v.get<double>();
        // A double can be finite and still too large for a float, such as 1e300; it is refused
        // here, before the narrowing cast further down.
        if (!std::isfinite(x) || std::fabs(x) > FLT_MAX) return fail(path, "= " + shownJson(v) + " is not a finite number");
        // Checked ahead of the range so the simpler message wins: a terrain length of -5 "is not
        // greater than 0", while 5 is "out of range (20 to 10000)".
        if (!bound(v, path, x, b)) return false;
        if (x < min || x > max)
            return fail(path, "= " + shownJson(v) + " is out of range (" + shownNumber(min) + " to " + shownNumber(max) + ")");
        out = static_cast<float>(x);
        return true;
    }

    bool asString(const json& v, const std::string& path, std::string& out) {
        if (!v.is_string()) return wrongType(v, path, "a string");
        out = v.get<std::string>();
        if (out.empty()) return fail(path, "is empty");
        return true;
    }

    // The bound applies to each of the three components. They are collected in a local vector
    // first, so a bad third number does not leave `out` with two new values and one old one.
    bool asVec3(const json& v, const std::string& path, engine::Vec3& out, Bound b = Bound::Any) {
        if (!v.is_array()) return wrongType(v, path, "an array of 3 numbers");
        if (v.size() != 3) return fail(path, "has " + countOf(v.size(), "value", "values") + ", expected 3 numbers");
        engine::Vec3 r{0.0f};
        for (int i = 0; i < 3; ++i) {
            if (!asFloat(v[i], indexPath(path, i), r[i], b)) return false;
        }
        out = r;
        return true;
    }

    // A picture is content/pictures/<name>.png or one the game paints: a plain name, never a path.
    bool asPictureName(const json& v, const std::string& path, std::string& out) {
        // asString has to come first because it refuses an empty text; all_of is true for an empty
        // range and would let one through. The lambda takes unsigned char since isalnum is
        // undefined for negative values.
        if (!asString(v, path, out)) return false;
        const bool plain = out.size() <= kMaxPictureName && std::all_of(out.begin(), out.end(), [](unsigned char c) {
                               return std::isalnum(c) || c == '_' || c == '-';
                           });
        if (!plain)
            return fail(path, "= " + shownJson(v) + " is not a plain picture name (letters, digits, _ and -, at most " +
                                  std::to_string(kMaxPictureName) + ")");
        return true;
    }

    bool asZombieType(const json& v, const std::string& path, std::string& out) {
        if (!v.is_string()) return wrongType(v, path, "a string");
        out = v.get<std::string>();
        if (std::find(std::begin(kZombieTypes), std::end(kZombieTypes), out) == std::end(kZombieTypes))
            return fail(path, "= " + shownJson(v) + " is not one of walker, runner, crawler");
        return true;
    }

    // position (required) and rotation of an object that may hold other keys too.
    bool pointFields(const json& obj, const std::string& path, PointData& out) {
        return required(obj, path, "position",
                        [&](const json& v, const std::string& p) { return asVec3(v, p, out.position); }) &&
               optional(obj, path, "rotation",
                        [&](const json& v, const std::string& p) { return asVec3(v, p, out.euler); });
    }
    bool point(const json& v, const std::string& path, PointData& out) {
        return object(v, path, {"position", "rotation"}) && pointFields(v, path, out);
    }
    bool points(const json& v, const std::string& path, std::vector<PointData>& out) {
        // Every point is appended first and then filled in place, so a fault leaves a partial
        // entry at the end of the list.
        return array(v, path, "an array of points", [&](const json& item, const std::string& p, std::size_t) {
            return point(item, p, out.emplace_back());
        });
    }

    bool stepKills(const json& v, const std::string& path, std::vector<int>& out);
    bool zombies(const json& v, const std::string& path, LevelData& d);
    bool zombie(const json& v, const std::string& path, ZombieData& z);
    bool spawner(const json& v, const std::string& path, SpawnerData& s);
    bool trigger(const json& v, const std::string& path, std::size_t placed, TriggerData& t);
    bool terrain(const json& v, const std::string& path, TerrainData& t);

};

bool Reader::stepKills(const json& v, const std::string& path, std::vector<int>& out) {
    return array(v, path, "an array of integers", [&](const json& item, const std::string& p, std::size_t i) {
        int kills = 0;
        if (!asInt(item, p, kills, Bound::AtLeastOne)) return false;
        // Counts must strictly rise, which later lets level() look at the last one alone as the
        // largest. [5, 12, 12] fails at stepKills[2], as 12 is not greater than stepKills[1] = 12.
        // `out` must start empty; out.back() is then the previous entry, since each accepted item
        // is pushed before the next is read.
        if (i > 0 && kills <= out.back()) {
            return fail(p, "= " + std::to_string(kills) + " is not greater than " + indexPath(path, i - 1) + " = " +
                               std::to_string(out.back()));
        }
        out.push_back(kills);
        return true;
    });
}

bool Reader::zombie(const json& v, const std::string& path, ZombieData& z) {
    auto boolField = [&](std::string_view key, bool& out) {
        return optional(v, path, key, [&](const json& x, const std::string& p) { return asBool(x, p, out); });
    };
    // The key list has to match the fields read below: a new field missing from it would be
    // refused as unknown, and a key listed but never read would be silently ignored.
    return object(v, path,
                  {"type", "position", "rotation", "active", "forceIdle", "health", "attackPower", "triggerDistance"}) &&
           optional(v, path, "type",
                    [&](const json& x, const std::string& p) { return asZombieType(x, p, z.type); }) &&
           pointFields(v, path, z.point) && boolField("active", z.active) && boolField("forceIdle", z.forceIdle) &&
           optional(v, path, "health",
                    [&](const json& x, const std::string& p) {
                        return asInt(x, p, z.health, Bound::Positive, kMaxHealth);
                    }) &&
           optional(v, path, "attackPower", [&](const json& x, const std::string& p) {
               return asInt(x, p, z.attackPower, Bound::NonNegative, kMaxAttackPower);
           }) &&
           optional(v, path, "triggerDistance", [&](const json& x, const std::string& p) {
               // Read into a local float, so z.triggerDistance is assigned only when the key is
               // present and its value has passed.
               float d = 0.0f;
               if (!asFloat(x, p, d, Bound::NonNegative)) return false;
               z.triggerDistance = d;
               return true;
           });
}

bool Reader::zombies(const json& v, const std::string& path, LevelData& d) {
    // Set as soon as the key exists, so "zombies": {} counts as having a container even though it
    // lists nobody.
    d.hasZombiesContainer = true;
    return object(v, path, {"active", "list"}) &&
           optional(v, path, "active",
                    [&](const json& x, const std::string& p) { return asBool(x, p, d.zombiesContainerActive); }) &&
           optional(v, path, "list", [&](const json& x, const std::string& p) {
               return array(
                   x, p, "an array of zombies",
                   [&](const json& item, const std::string& ip, std::size_t) {
                       return zombie(item, ip, d.zombies.emplace_back());
                   },
                   kMaxPlacedZombies);
           });
}

bool Reader::spawner(const json& v, const std::string& path, SpawnerData& s) {
    auto boolField = [&](std::string_view key, bool& out) {
        return optional(v, path, key, [&](const json& x, const std::string& p) { return asBool(x, p, out); });
    };
    auto intField = [&](std::string_view key, int& out, Bound b, int max) {
        return optional(v, path, key, [&](const json& x, const std::string& p) { return asInt(x, p, out, b, max); });
    };
    auto floatField = [&](std::string_view key, float& out, Bound b) {
        return optional(v, path, key, [&](const json& x, const std::string& p) { return asFloat(x, p, out, b); });
    };
    // The fields are read in this order whatever their order in the file, so when several are
    // wrong the message names the first one in this chain.
    bool ok = object(v, path,
                     {"totalZombies", "autoSpawn", "spawnPoints", "types", "health", "attackPower", "spawnStart",
                      "spawnDelay", "spawnDistance", "triggerDistance", "forceIdle", "forceWalk", "forceRun",
                      "forceCrawl", "randomizeMove"}) &&
              intField("totalZombies", s.settings.totalZombies, Bound::NonNegative, kMaxSpawnerZombies) && boolField("autoSpawn", s.settings.autoSpawn) &&
              optional(v, path, "spawnPoints",
                       [&](const json& x, const std::string& p) { return points(x, p, s.spawnPoints); }) &&
              intField("health", s.settings.health, Bound::Positive, kMaxHealth) &&
              intField("attackPower", s.settings.attackPower, Bound::NonNegative, kMaxAttackPower) &&
              floatField("spawnStart", s.settings.spawnStart, Bound::NonNegative) &&
              floatField("spawnDelay", s.settings.spawnDelay, Bound::Positive) &&
              floatField("spawnDistance", s.settings.spawnDistance, Bound::Positive) &&
              floatField("triggerDistance", s.settings.triggerDistance, Bound::Positive) &&
              boolField("forceIdle", s.settings.forceIdle) && boolField("forceWalk", s.settings.forceWalk) &&
              boolField("forceRun", s.settings.forceRun) && boolField("forceCrawl", s.settings.forceCrawl) &&
              boolField("randomizeMove", s.settings.randomizeMove) &&
              optional(v, path, "types", [&](const json& x, const std::string& p) {
                  // Leaving "types" out keeps the default, but writing an empty list is a fault.
                  // is_array is tested as well because empty() is also true for null, which should
                  // get the wrong type message from array() instead.
                  if (x.is_array() && x.empty()) return fail(p, "is empty");
                  return array(x, p, "an array of zombie types", [&](const json& item, const std::string& ip, std::size_t) {
                      return asZombieType(item, ip, s.types.emplace_back());
                  });
              });
    if (!ok) return false;
    // Waves appear at the spawn points; without one the zombies would never come.
    if (!s.settings.autoSpawn && s.settings.totalZombies > 0 && s.spawnPoints.empty()) {
        return fail(fieldPath(path, "spawnPoints"), "is missing or empty, wave mode (autoSpawn false) needs at least one");
    }
    return true;
}

// `placed` is the number of entries in zombies.list, inactive ones included, and sets the limit
// for this trigger's zombie indices. The caller must therefore have read the zombies already.
bool Reader::trigger(const json& v, const std::string& path, std::size_t placed, TriggerData& t) {
    if (!object(v, path, {"tag", "position", "rotation", "size", "zombies", "triggerLatency"})) return false;
    bool ok = required(v, path, "tag",
                       [&](const json& x, const std::string& p) {
                           if (!x.is_string()) return wrongType(x, p, "a string");
                           t.tag = x.get<std::string>();
                           if (t.tag != kZombieTrigger && t.tag != kLevelEndTrigger)
                               return fail(p, "= " + shownJson(x) + " is not one of ZombieTrigger, LevelEndTrigger");
                           return true;
                       }) &&
              pointFields(v, path, t.point) &&
              optional(v, path, "size",
                       [&](const json& x, const std::string& p) { return asVec3(x, p, t.size, Bound::Positive); }) &&
              optional(v, path, "triggerLatency", [&](const json& x, const std::string& p) {
                  return asFloat(x, p, t.triggerLatency, Bound::NonNegative);
              });
    if (!ok) return false;

    const std::string zombiesPath = fieldPath(path, "zombies");
    auto it = v.find("zombies");
    if (t.tag == kLevelEndTrigger) {
        // An absent key or an empty array is accepted on a LevelEndTrigger. Anything else, even
        // null, is refused.
        if (it != v.end() && !(it->is_array() && it->empty())) return fail(zombiesPath, "is not allowed on a LevelEndTrigger");
        return true;
    }
    if (it == v.end()) return fail(zombiesPath, "is missing, a ZombieTrigger must wake at least one zombie");
    if (it->is_array() && it->empty()) return fail(zombiesPath, "is empty, a ZombieTrigger must wake at least one zombie");
    return array(*it, zombiesPath, "an array of zombie indices", [&](const json& item, const std::string& p, std::size_t) {
        int index = 0;
        if (!asInt(item, p, index)) return false;
        // Indices count from 0: with 3 entries in the list, 0 to 2 pass and 3 fails. The negative
        // case is tested before the cast to an unsigned type.
        if (index < 0 || static_cast<std::size_t>(index) >= placed) {
            return fail(p, "= " + std::to_string(index) + " is out of range, zombies.list has " +
                               countOf(placed, "entry", "entries"));
        }
        // A plain search through the indices accepted so far; array() limits the list to 1000
        // entries, which keeps this cheap.
        if (std::find(t.zombies.begin(), t.zombies.end(), index) != t.zombies.end())
            return fail(p, "= " + std::to_string(index) + " is listed twice");
        t.zombies.push_back(index);
        return true;
    });
}

bool Reader::terrain(const json& v, const std::string& path, TerrainData& t) {
    // level() later holds the spawn point and step targets against this length and width, so the
    // sizes count even when they are the defaults. The seed may be any int, negative ones
    // included.
    return object(v, path, {"seed", "length", "width", "hillHeight"}) &&
           optional(v, path, "seed", [&](const json& x, const std::string& p) { return asInt(x, p, t.seed); }) &&
           optional(v, path, "length",
                    [&](const json& x, const std::string& p) {
                        return asFloat(x, p, t.length, Bound::Positive, kMinTerrainLength, kMaxMagnitude);
                    }) &&
           optional(v, path, "width",
                    [&](const json& x, const std::string& p) {
                        return asFloat(x, p, t.width, Bound::Positive, kMinTerrainWidth, kMaxMagnitude);
                    }) &&
           optional(v, path, "hillHeight", [&](const json& x, const std::string& p) {
               return asFloat(x, p, t.hillHeight, Bound::NonNegative, 0.0, kMaxHillHeight);
           });
}

// First reads every field, then runs the checks that compare fields. The order of the chain
// matters in one place: "zombies" comes before "triggers", because each trigger's indices are
// checked against d.zombies.size(). The order of keys in the file plays no part. Optional parts
// such as the spawner are created just before they are read, so they exist only if their key does.
bool Reader::level(const json& j, LevelData& d) {
    auto boolField = [&](std::string_view key, bool& out) {
        return optional(j, "", key, [&](const json& x, const std::string& p) { return asBool(x, p, out); });
    };
    bool ok =
        object(j, "",
               {"isNight", "spawnPoint", "stepKills", "stepTargets", "cutscene", "zombies", "zombieSpawner",
                "triggers", "ambience", "flashLight", "directionalLight", "terrain"}) &&
        boolField("isNight", d.isNight) &&
        required(j, "", "spawnPoint", [&](const json& x, const std::string& p) { return point(x, p, d.spawnPoint); }) &&
        optional(j, "", "stepKills", [&](const json& x, const std::string& p) { return stepKills(x, p, d.stepKills); }) &&
        optional(j, "", "stepTargets",
                 [&](const json& x, const std::string& p) { return points(x, p, d.stepTargets); }) &&
        optional(j, "", "cutscene",
                 [&](const json& x, const std::string& p) {
                     return object(x, p, {"image"}) && required(x, p, "image", [&](const json& y, const std::string& ip) {
                                return asPictureName(y, ip, d.cutsceneImage.emplace());
                            });
                 }) &&
        optional(j, "", "zombies", [&](const json& x, const std::string& p) { return zombies(x, p, d); }) &&
        optional(j, "", "zombieSpawner",
                 [&](const json& x, const std::string& p) { return spawner(x, p, d.spawner.emplace()); }) &&
        optional(j, "", "triggers",
                 [&](const json& x, const std::string& p) {
                     return array(x, p, "an array of triggers", [&](const json& item, const std::string& ip, std::size_t) {
                         return trigger(item, ip, d.zombies.size(), d.triggers.emplace_back());
                     });
                 }) &&
        optional(j, "", "ambience",
                 [&](const json& x, const std::string& p) { return asString(x, p, d.ambience.emplace()); }) &&
        boolField("flashLight", d.hasFlashLight) && boolField("directionalLight", d.hasDirectionalLight) &&
        optional(j, "", "terrain", [&](const json& x, const std::string& p) { return terrain(x, p, d.terrain); });
    if (!ok) return false;

    // The player starts and rides on the ground: terrain spans x within half its width of 0 and z from 0 to
    // its length.
    auto onTerrain = [&](const PointData& p, const std::string& path) {
        // The edges themselves count as on the terrain. With a width of 60, x from -30 to 30
        // passes and 30.5 fails. The height y is not checked, only shown in the message.
        const engine::Vec3 at = p.position;
        if (std::fabs(at.x) > d.terrain.width / 2.0f || at.z < 0.0f || at.z > d.terrain.length)
            return fail(fieldPath(path, "position"), "= [" + shownNumber(at.x) + ", " + shownNumber(at.y) + ", " +
                                                        shownNumber(at.z) + "] is off the terrain (x within " +
                                                        shownNumber(d.terrain.width / 2.0f) + " of 0, z from 0 to " +
                                                        shownNumber(d.terrain.length) + ")");
        return true;
    };
    // Runs after the whole chain because the terrain is its last field; any earlier and the points
    // would be measured against the default size.
    if (!onTerrain(d.spawnPoint, "spawnPoint")) return false;
    for (std::size_t i = 0; i < d.stepTargets.size(); ++i)
        if (!onTerrain(d.stepTargets[i], indexPath("stepTargets", i))) return false;

    // The two lists are parallel: entry i of stepKills belongs with entry i of stepTargets, so a
    // difference in length would leave a step without its partner.
    if (d.stepKills.size() != d.stepTargets.size()) {
        return fail("stepTargets", "has " + countOf(d.stepTargets.size(), "entry", "entries") + " but stepKills has " +
                                       std::to_string(d.stepKills.size()));
    }
    const int total = d.totalZombies();
    // Looking at the last entry is enough, as stepKills() made sure it is the largest. With 3
    // zombies placed and active and 10 from the spawner the total is 13, so a last step of 13 gets
    // past this check and 15 is refused.
    if (!d.stepKills.empty() && d.stepKills.back() > total) {
        const int placed = d.placedActiveZombies();
        return fail(indexPath("stepKills", d.stepKills.size() - 1),
                    "= " + std::to_string(d.stepKills.back()) + " is more than the " + std::to_string(total) +
                        " zombies of the level (" + std::to_string(placed) + " placed and active + " +
                        std::to_string(total - placed) + " from the spawner)");
    }
    // The kill that reaches the last step starts that step instead of completing the level, so such a level
    // needs another way to end.
    const bool endsWithoutKills = d.hasLevelEndTrigger() || (d.spawner && d.spawner->settings.autoSpawn);
    // With 10 zombies, no trigger and no autoSpawn, steps [4, 10] are refused while [4, 9] pass,
    // because a tenth kill is still to come after the last step. A LevelEndTrigger makes [4, 10]
    // valid.
    if (!d.stepKills.empty() && d.stepKills.back() == total && total > 0 && !endsWithoutKills) {
        return fail(indexPath("stepKills", d.stepKills.size() - 1),
                    "= " + std::to_string(total) + " equals the level's " + std::to_string(total) +
                        " zombies, so the last kill starts a step and the level can only end by a "
                        "LevelEndTrigger or an autoSpawn spawner, and it has neither");
    }
    // Reached by levels without steps too. Only a LevelEndTrigger helps here: an autoSpawn spawner
    // with a total of 0 is still refused. The field is given as "level" because the fault belongs
    // to no single key.
    if (total == 0 && !d.hasLevelEndTrigger()) {
        return fail("level", "has no zombies (none placed and active, no spawner total) and no LevelEndTrigger, "
                             "so it can never end");
    }
    return true;
}

// Pads to two digits: 7 gives level_07.json, 12 gives level_12.json and 100 gives level_100.json.
// It is used to name a missing file, so a file present as level_7.json is still accepted under its
// own name.
std::string levelName(int number) {
    return std::string(kFilePrefix) + (number < 10 ? "0" : "") + std::to_string(number) + std::string(kFileSuffix);
}

bool parseLevel(const json& j, const std::string& file, LevelData& out, std::string& error) {
    try {
        LevelData d;
        d.file = file;
        Reader reader(file);
        if (!reader.level(j, d)) {
            error = oneLine(reader.error());
            return false;
        }
        out = std::move(d);
        return true;
    } catch (const std::exception& e) {
        // Catches what the Reader does not report itself, such as running out of memory, so a
        // caller gets false and a message instead of an exception.
        error = oneLine(file + ": could not be read (" + e.what() + ")");
        return false;
    }
}

}  // namespace

bool parseLevelText(const std::string& text, const std::string& file, LevelData& out, std::string& error) {
    json j;
    if (!parseJsonText(text, file, j, error)) return false;
    return parseLevel(j, file, out, error);
}

// The full path goes along as the file name, so messages and LevelData::file both show where the
// level came from. The && keeps the text from being parsed when reading it failed.
bool loadLevel(const std::string& path, LevelData& out, std::string& error) {
    std::string text;
    return readContentFile(path, "level file", text, error) && parseLevelText(text, path, out, error);
}

// Level numbers must run 1, 2, 3 and so on without gaps, so out[0] is level 1. One bad file or
// name fails the whole load.
bool loadLevels(const std::string& dir, std::vector<LevelData>& out, std::string& error) {
    namespace fs = std::filesystem;
    struct Entry {
        int number;
        std::string name;
    };
    std::vector<Entry> entries;
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    // The error_code forms of the constructor and increment do not throw. A folder that cannot be
    // opened skips the loop, and a failure partway ends it; both are reported just after.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string name = it->path().filename().string();
        // Other files in the folder are ignored. The length test comes first so that prefix and
        // suffix cannot overlap and the subtraction below it cannot wrap. "level_.json" is just
        // long enough to pass and is refused later for having no digits.
        if (name.size() < kFilePrefix.size() + kFileSuffix.size() || name.rfind(kFilePrefix, 0) != 0 ||
            name.compare(name.size() - kFileSuffix.size(), kFileSuffix.size(), kFileSuffix) != 0)
            continue;
        entries.push_back({-1, name});
    }
    if (ec) {
        error = dir + ": cannot read the folder (" + ec.message() + ")";
        return false;
    }
    if (entries.empty()) {
        error = dir + ": has no level_NN.json files";
        return false;
    }
    // A directory is listed in no fixed order. Sorting by name makes the reported file the same on
    // every run when several are wrong.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    for (Entry& e : entries) {
        std::string digits = e.name.substr(kFilePrefix.size(), e.name.size() - kFilePrefix.size() - kFileSuffix.size());
        // At most four digits, so std::stoi below can neither overflow nor meet a character it
        // does not accept.
        if (digits.empty() || digits.size() > 4 ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            error = (fs::path(dir) / e.name).string() + ": file name is not level_NN.json with NN a number";
            return false;
        }
        e.number = std::stoi(digits);
    }
    // level_1.json and level_01.json would both be level 1; order by number so the check below sees that.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.number < b.number; });
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        const int expected = static_cast<int>(i) + 1;
        // Tested before the gap check, since a duplicate also differs from the expected number and
        // would otherwise be reported as a missing level.
        if (i > 0 && e.number == entries[i - 1].number) {
            error = dir + ": " + e.name + " has the same level number as " + entries[i - 1].name;
            return false;
        }
        // With files 1, 2 and 4, i = 2 expects 3 and the message says level_03.json is missing
        // because level_04.json follows level_02.json. A level_00.json fails at once, as the first
        // number must be 1.
        if (e.number != expected) {
            error = dir + ": " + levelName(expected) + " is missing (" +
                    (i > 0 ? e.name + " follows " + entries[i - 1].name : "the first file is " + e.name) + ")";
            return false;
        }
    }
    std::vector<LevelData> levels;
    levels.reserve(entries.size());
    for (const Entry& e : entries) {
        if (!loadLevel((fs::path(dir) / e.name).string(), levels.emplace_back(), error)) return false;
    }
    out = std::move(levels);
    return true;
}

}  // namespace content
