/*
 * Reads the guns from JSON text into a list of WeaponData and refuses the whole list at the first
 * fault, with a message naming the field. loadWeapons fetches the text and hands it to
 * parseWeaponsText, which parses it and runs a Reader over it. The Reader goes from the list to
 * each gun and on to its upgrades, clip lengths and bullet, checking single values first and then
 * the rules that tie fields together. Some of those rules use fields read earlier, so the order of
 * reads in weapon() matters. The caller's list is replaced once the last gun has passed.
 */
#include "content/weapon_data.h"

#include "content/json_text.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string_view>

#include "content/sounds.h"

namespace content {

namespace {

using nlohmann::json;

// The error text in weapon() spells these names out by hand, so a new model has to be added there
// as well.
constexpr std::string_view kModels[] = {"pistol", "pistol_pair", "revolver", "shotgun", "rifle", "sniper"};
constexpr std::string_view kPairModel = "pistol_pair";
// Bounds on the length of the damage upgrade table, both included.
constexpr int kMinUpgradeLevels = 3;
constexpr int kMaxUpgradeLevels = 5;
// Metres per second, compared in bullet() with the shot impulse divided by the bullet's mass.
constexpr float kMinBulletSpeed = 40.0f;
constexpr float kMaxBulletSpeed = 400.0f;
// The largest value asInt accepts. Two of them add up to 2,000,000, about a thousandth of what a
// 32-bit int holds.
constexpr int kMaxWholeNumber = 1'000'000;





// Shortens a number for error messages. to_string writes six decimals, so 400 comes as
// "400.000000"; the zeros go, then the bare point, leaving "400". The point stops the loop before
// it can eat zeros of the whole part. 0.25 becomes "0.25", and 0 ends as "0".
std::string trim(float x) {
    std::string s = std::to_string(x);
    while (s.size() > 1 && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

// Fills the guns in place while checking them, so after a fault the list holds a partly read gun;
// parseWeaponsText throws that list away. The methods share no state of their own beyond what the
// base class keeps, such as the error.
class Reader : public JsonFieldReader {
public:
    using JsonFieldReader::JsonFieldReader;

    bool file(const json& j, std::vector<WeaponData>& out) {
        if (!object(j, "", {"weapons"})) return false;
        auto it = j.find("weapons");
        if (it == j.end()) return fail("weapons", "is missing");
        if (!it->is_array()) return wrongType(*it, "weapons", "an array of weapons");
        if (it->empty()) return fail("weapons", "is empty, the player needs at least one weapon");
        for (size_t i = 0; i < it->size(); ++i) {
            const std::string path = indexPath("weapons", i);
            // The reference holds for this round, since `out` grows again only at the start of the
            // next one.
            WeaponData& w = out.emplace_back();
            if (!weapon((*it)[i], path, w)) return false;
            // IDs must run 0, 1, 2 and so on in list order, so the third gun needs weaponID 2.
            // This lets a weaponID double as an index into the list, and rules out duplicates
            // without a search.
            if (w.weaponID != static_cast<int>(i))
                return fail(fieldPath(path, "weaponID"), "= " + std::to_string(w.weaponID) +
                                                         " is not the weapon's position in the list (" +
                                                         std::to_string(i) + ")");
            // Comparing with the earlier guns is enough, as each later one makes the same
            // comparison when its turn comes.
            for (size_t k = 0; k < i; ++k)
                if (out[k].name == w.name)
                    return fail(fieldPath(path, "name"), "= " + shownJson(json(w.name)) + " is taken by " + indexPath("weapons", k));
        }
        return true;
    }

private:

    // Every count and damage of a gun stays far below the int limit, so a shot's damage taken from a
    // zombie's health and a magazine count added up can never wrap.
    bool asInt(const json& v, const std::string& path, int& out, int atLeast) {
        if (!v.is_number()) return wrongType(v, path, "an integer");
        const double x = v.get<double>();
        // A number written with a decimal point is fine if it is whole: 3.0 is read as 3, while
        // 3.5 is refused.
        if (v.is_number_float() && std::trunc(x) != x) return fail(path, "= " + shownJson(v) + " is not a whole number");
        // The range is checked before any cast to int, because casting a double that does not fit
        // is undefined behaviour. Unsigned values are compared as 64-bit integers, so a huge one
        // is judged exactly and not through a rounded double.
        if (v.is_number_unsigned() ? v.get<uint64_t>() > static_cast<uint64_t>(INT_MAX) : (x < INT_MIN || x > INT_MAX))
            return fail(path, "= " + shownJson(v) + " is out of range");
        // Integers are taken as integers; the cast from double is for values written as floats,
        // which the checks above have shown to be whole and in range.
        const int n = v.is_number_float() ? static_cast<int>(x) : static_cast<int>(v.get<int64_t>());
        if (n < atLeast) return fail(path, "= " + shownJson(v) + " is less than " + std::to_string(atLeast));
        // Comes after the int range check, so 1,000,001 gets this message and 3,000,000,000 the
        // one about range. `out` is written only when everything has passed.
        if (n > kMaxWholeNumber)
            return fail(path, "= " + shownJson(v) + " is more than " + std::to_string(kMaxWholeNumber));
        out = n;
        return true;
    }
    // positive: > 0, else >= 0.
    bool asFloat(const json& v, const std::string& path, float& out, bool positive) {
        if (!v.is_number()) return wrongType(v, path, "a number");
        const double x = v.get<double>();
        // A double can be finite and still too large for a float: 1e39 passes the first test and
        // is caught by the second, before the cast below.
        if (!std::isfinite(x) || std::fabs(x) > FLT_MAX) return fail(path, "= " + shownJson(v) + " is not a finite number");
        if (positive && !(x > 0.0)) return fail(path, "= " + shownJson(v) + " is not greater than 0");
        // Zero is allowed here, so a latency of 0 is valid, while a fire rate, a mass or a clip
        // length of 0 is refused above.
        if (!positive && x < 0.0) return fail(path, "= " + shownJson(v) + " is negative");
        out = static_cast<float>(x);
        return true;
    }
    bool asSound(const json& v, const std::string& path, std::string& out) {
        if (!v.is_string()) return wrongType(v, path, "a sound name");
        const std::string name = v.get<std::string>();
        // Looked up in the sound library while loading, so a misspelt name stops the load with its
        // field named. The match is exact, including case.
        const auto& known = sounds::names();
        if (std::find(known.begin(), known.end(), name) == known.end())
            return fail(path, "= " + shownJson(v) + " is not a sound of the library");
        out = name;
        return true;
    }
    bool ints(const json& v, const std::string& path, std::vector<int>& out) {
        if (!v.is_array()) return wrongType(v, path, "an array of integers");
        // Each entry must be at least 1. An empty array passes here and is refused by the level
        // counts in upgrades().
        for (size_t i = 0; i < v.size(); ++i)
            if (!asInt(v[i], indexPath(path, i), out.emplace_back(), 1)) return false;
        return true;
    }

    bool weapon(const json& v, const std::string& path, WeaponData& w);
    bool upgrades(const json& v, const std::string& path, WeaponData& w);
    bool clips(const json& v, const std::string& path, WeaponData& w);
    bool bullet(const json& v, const std::string& path, BulletData& b);

};

// Reads one gun. The && chain runs left to right and stops at the first fault, so each step may
// count on the fields before it. isBoltAction and isDoubleWeapons have to stay ahead of the model
// and the sounds, which depend on them, and damage and magazineCapacity ahead of the upgrades,
// whose first level is compared with them.
bool Reader::weapon(const json& v, const std::string& path, WeaponData& w) {
    if (!object(v, path,
                {"name", "weaponID", "model", "fireRate", "damage", "magazines", "magazineCapacity", "maxMagazines",
                 "isBoltAction", "isDoubleWeapons", "upgrades", "clips", "fireSound", "drawSound", "clipOutSound",
                 "clipInSound", "reloadStartSound", "reloadEndSound", "fireEmptySound", "leftClipInSound",
                 "boltActionSound", "drawSoundLatency", "boltActionSoundLatency", "reloadStartSoundLatency",
                 "clipOutSoundLatency", "clipInSoundLatency", "reloadEndSoundLatency", "waitAfterReload", "bullet"}))
        return false;
    auto intField = [&](std::string_view key, int& out, int atLeast) {
        return required(v, path, key, [&](const json& x, const std::string& p) { return asInt(x, p, out, atLeast); });
    };
    auto latency = [&](std::string_view key, float& out) {
        return optional(v, path, key, [&](const json& x, const std::string& p) { return asFloat(x, p, out, false); });
    };
    // `needed` chooses between a key that must be there and one that may be left out; in both
    // cases a name that is given must be in the library.
    auto sound = [&](std::string_view key, std::string& out, bool needed) {
        auto read = [&](const json& x, const std::string& p) { return asSound(x, p, out); };
        return needed ? required(v, path, key, read) : optional(v, path, key, read);
    };
    auto flag = [&](std::string_view key, bool& out) {
        return optional(v, path, key, [&](const json& x, const std::string& p) { return asBool(x, p, out); });
    };

    bool ok = required(v, path, "name",
                       [&](const json& x, const std::string& p) {
                           if (!x.is_string()) return wrongType(x, p, "a string");
                           w.name = x.get<std::string>();
                           if (w.name.empty()) return fail(p, "is empty");
                           if (w.name.find('/') != std::string::npos) return fail(p, "= " + shownJson(x) + " holds a \"/\"");
                           return true;
                       }) &&
              intField("weaponID", w.weaponID, 0) &&
              flag("isBoltAction", w.isBoltAction) && flag("isDoubleWeapons", w.isDoubleWeapons) &&
              required(v, path, "model",
                       [&](const json& x, const std::string& p) {
                           if (!x.is_string()) return wrongType(x, p, "a string");
                           w.model = x.get<std::string>();
                           if (std::find(std::begin(kModels), std::end(kModels), w.model) == std::end(kModels))
                               return fail(p, "= " + shownJson(x) +
                                                  " is not one of pistol, pistol_pair, revolver, shotgun, rifle, sniper");
                           // The pair model and the flag must agree both ways: "pistol_pair"
                           // without isDoubleWeapons fails, and so does "rifle" with it.
                           if ((w.model == kPairModel) != w.isDoubleWeapons)
                               return fail(p, "= " + shownJson(x) + (w.isDoubleWeapons
                                                                     ? " is one gun, but isDoubleWeapons is true"
                                                                     : " is a pair, but isDoubleWeapons is not true"));
                           return true;
                       }) &&
              required(v, path, "fireRate",
                       [&](const json& x, const std::string& p) { return asFloat(x, p, w.fireRate, true); }) &&
              intField("damage", w.damage, 1) && intField("magazines", w.magazines, 0) &&
              intField("magazineCapacity", w.magazineCapacity, 1) && intField("maxMagazines", w.maxMagazines, 1) &&
              required(v, path, "upgrades", [&](const json& x, const std::string& p) { return upgrades(x, p, w); }) &&
              required(v, path, "clips", [&](const json& x, const std::string& p) { return clips(x, p, w); }) &&
              sound("fireSound", w.fireSound, true) && sound("drawSound", w.drawSound, true) &&
              sound("clipOutSound", w.clipOutSound, true) && sound("clipInSound", w.clipInSound, true) &&
              sound("reloadStartSound", w.reloadStartSound, false) &&
              sound("reloadEndSound", w.reloadEndSound, false) && sound("fireEmptySound", w.fireEmptySound, false) &&
              sound("leftClipInSound", w.leftClipInSound, w.isDoubleWeapons) &&
              sound("boltActionSound", w.boltActionSound, w.isBoltAction) &&
              latency("drawSoundLatency", w.drawSoundLatency) &&
              latency("boltActionSoundLatency", w.boltActionSoundLatency) &&
              latency("reloadStartSoundLatency", w.reloadStartSoundLatency) &&
              latency("clipOutSoundLatency", w.clipOutSoundLatency) &&
              latency("clipInSoundLatency", w.clipInSoundLatency) &&
              latency("reloadEndSoundLatency", w.reloadEndSoundLatency) &&
              latency("waitAfterReload", w.waitAfterReload) &&
              required(v, path, "bullet", [&](const json& x, const std::string& p) { return bullet(x, p, w.bullet); });
    if (!ok) return false;
    // Waits until both fields are known. Starting full is allowed: 5 of 5 passes, 6 of 5 does not.
    if (w.magazines > w.maxMagazines)
        return fail(fieldPath(path, "magazines"), "= " + std::to_string(w.magazines) + " is above maxMagazines = " +
                                                  std::to_string(w.maxMagazines));
    return true;
}

// Reads the two upgrade tables, then compares them with each other and with the gun's own values.
// The caller must have filled w.damage and w.magazineCapacity already.
bool Reader::upgrades(const json& v, const std::string& path, WeaponData& w) {
    if (!object(v, path, {"damage", "magazineCapacity"})) return false;
    bool ok = required(v, path, "damage", [&](const json& x, const std::string& p) { return ints(x, p, w.upgradeDamage); }) &&
              required(v, path, "magazineCapacity",
                       [&](const json& x, const std::string& p) { return ints(x, p, w.upgradeMagazineCapacity); });
    if (!ok) return false;
    const int levels = static_cast<int>(w.upgradeDamage.size());
    // The damage table sets the number of levels: 3, 4 or 5 entries pass, 2 or 6 do not.
    if (levels < kMinUpgradeLevels || levels > kMaxUpgradeLevels)
        return fail(fieldPath(path, "damage"), "has " + std::to_string(levels) + " levels, expected " +
                                               std::to_string(kMinUpgradeLevels) + " to " +
                                               std::to_string(kMaxUpgradeLevels));
    // The capacity table has to cover each damage level. A longer one is accepted, and its extra
    // entries still have to pass the rising check below.
    if (w.upgradeMagazineCapacity.size() < w.upgradeDamage.size())
        return fail(fieldPath(path, "magazineCapacity"), "has " + std::to_string(w.upgradeMagazineCapacity.size()) +
                                                         " levels, fewer than damage's " + std::to_string(levels));
    // A bought upgrade never makes the gun worse than the level before it (level 1 against the gun as configured).
    auto rising = [&](const std::vector<int>& table, int configured, std::string_view key) {
        // Equal neighbours pass. With a configured damage of 20, the table 25, 25, 30 is accepted,
        // while 25, 24, 30 fails at index 1 because 24 is below 25. A first entry of 18 would fail
        // against the gun's own 20.
        for (size_t i = 0; i < table.size(); ++i) {
            const int before = i == 0 ? configured : table[i - 1];
            if (table[i] < before)
                return fail(indexPath(fieldPath(path, key), i),
                            "= " + std::to_string(table[i]) + " is below " +
                                (i == 0 ? "the gun's own " + std::string(key) : indexPath(std::string(key), i - 1)) +
                                " = " + std::to_string(before));
        }
        return true;
    };
    return rising(w.upgradeDamage, w.damage, "damage") &&
           rising(w.upgradeMagazineCapacity, w.magazineCapacity, "magazineCapacity");
}

// Reads the lengths of the gun's three clips. Each is required and must be greater than 0.
bool Reader::clips(const json& v, const std::string& path, WeaponData& w) {
    auto length = [&](std::string_view key, float& out) {
        return required(v, path, key, [&](const json& x, const std::string& p) { return asFloat(x, p, out, true); });
    };
    return object(v, path, {"draw", "reload", "shoot"}) && length("draw", w.drawClip) &&
           length("reload", w.reloadClip) && length("shoot", w.shootClip);
}

// Reads the bullet and then checks that its mass gives a usable speed; radius and color may be
// left out.
bool Reader::bullet(const json& v, const std::string& path, BulletData& b) {
    if (!object(v, path, {"mass", "radius", "color"})) return false;
    bool ok = required(v, path, "mass", [&](const json& x, const std::string& p) { return asFloat(x, p, b.mass, true); }) &&
              optional(v, path, "radius",
                       [&](const json& x, const std::string& p) { return asFloat(x, p, b.radius, true); }) &&
              optional(v, path, "color", [&](const json& x, const std::string& p) {
                  if (!x.is_array() || x.size() != 4) return wrongType(x, p, "an array of 4 numbers");
                  for (size_t i = 0; i < 4; ++i) {
                      // Goes through a local, so the channel is stored only after both limits are
                      // checked; asFloat refuses negatives and the next test anything above 1.
                      float c = 0.0f;
                      if (!asFloat(x[i], indexPath(p, i), c, false)) return false;
                      if (c > 1.0f) return fail(indexPath(p, i), "= " + shownJson(x[i]) + " is above 1");
                      b.color[static_cast<int>(i)] = c;
                  }
                  return true;
              });
    // The speed below divides by the mass, so it must not be reached after a failed read; a mass
    // of 0 has ended here.
    if (!ok) return false;
    // Too slow and the shot drops short; too fast and it is never seen.
    const float speed = kShotImpulse / b.mass;
    // Speed is impulse divided by mass, so the limits swap ends when turned into masses: the top
    // speed of 400 gives the smallest mass and 40 the largest, ten times as heavy. The message
    // states both ranges, so the right mass can be picked without working it out.
    if (speed < kMinBulletSpeed || speed > kMaxBulletSpeed)
        return fail(fieldPath(path, "mass"), "= " + trim(b.mass) + " gives " + trim(speed) + " m/s, expected " +
                                             trim(kMinBulletSpeed) + " to " + trim(kMaxBulletSpeed) + " (mass " +
                                             trim(kShotImpulse / kMaxBulletSpeed) + " to " +
                                             trim(kShotImpulse / kMinBulletSpeed) + ")");
    return true;
}

}  // namespace

// Works on text alone; `file` serves as the name in messages. The guns are collected in a local
// list, so on failure `out` keeps what it had, which matters when it already holds a working list.
bool parseWeaponsText(const std::string& text, const std::string& file, std::vector<WeaponData>& out,
                      std::string& error) {
    json j;
    if (!parseJsonText(text, file, j, error)) return false;
    std::vector<WeaponData> loaded;
    Reader reader(file);
    if (!reader.file(j, loaded)) {
        error = oneLine(reader.error());
        return false;
    }
    // Replaces whatever the list held; the new guns are not appended to it.
    out = std::move(loaded);
    return true;
}

bool loadWeapons(const std::string& path, std::vector<WeaponData>& out, std::string& error) {
    std::string text;
    // && skips the parse when the file cannot be read, so the read error is kept. The path also
    // goes along as the name used in parse errors.
    return readContentFile(path, "weapons file", text, error) && parseWeaponsText(text, path, out, error);
}

}  // namespace content
