/*
 * Reads the kinds of zombie and builds zombies from them. Kinds are parsed from JSON or taken from
 * a built-in list, and installed in one shared store that lookups and templates read. A template
 * copies its kind, so install the kinds before making templates. Building a zombie walks one table
 * of body parts that supplies the object names, joints, hit boxes and meshes, and the animation
 * tracks address the same names. Animation states and part meshes are shared between zombies,
 * while the AI component receives its own copy of the kind's numbers.
 */
#include "content/zombie_templates.h"

#include "content/json_text.h"
#include "content/meshes/scenery.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <memory>

#include <nlohmann/json.hpp>

#include "engine/anim/animator.h"
#include "engine/anim/morph.h"
#include "engine/audio/audio_source.h"
#include "content/sounds.h"
#include "engine/core/app.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/physics/character_mover.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/mesh_renderer.h"
#include "zombies/zombie_ai.h"

namespace content {

namespace {

using engine::Vec3;
using engine::Vec4;

// Set on the zombie's root, on both grouping objects and on each body part, so a layer rule covers
// the hit boxes as well as the capsule.
constexpr int kZombieLayer = 6;

// The first entry uses the defaults of ZombieKind unchanged. It also serves as the fallback in
// zombieKind(), so the order matters.
std::vector<ZombieKind> builtInKinds() {
    ZombieKind walker;
    ZombieKind runner;
    runner.name = "runner";
    runner.forceRun = true;
    runner.groan = "groan_2";
    ZombieKind crawler;
    crawler.name = "crawler";
    crawler.forceCrawl = true;
    crawler.crawlAttackDistance = 4.0f;
    crawler.groan = "groan_3";
    return {walker, runner, crawler};
}

std::vector<ZombieKind>& kindsStore() {
    // Filled on first use, so lookups work even when no kinds were ever loaded. The list is kept
    // non-empty by setZombieKinds(), and front() relies on that.
    static std::vector<ZombieKind> kinds = builtInKinds();
    return kinds;
}

// A body part: its joint (local to "Parts", origin at the feet, facing +Z) and its box around the joint.
struct PartShape {
    // Used as the object's name, as the end of its animation path and in its mesh name, so
    // renaming a part also means changing the clips that address it.
    const char* name;
    Vec3 joint;
    Vec3 center;  // of the box, from the joint
    // Full extents. The torso's box is centred at 0.9 + 0.28 = 1.18 and 0.56 high, so it reaches
    // from 0.9 to 1.46, where the head's joint is.
    Vec3 size;
    Vec4 color;
};

const Vec4 kSkin{0.45f, 0.55f, 0.4f, 1.0f};
const Vec4 kShirt{0.35f, 0.3f, 0.28f, 1.0f};
const Vec4 kTrousers{0.2f, 0.22f, 0.3f, 1.0f};

// A zombie stands 1.2 times the build below: 2.1 units tall, broad enough that a rider's shots (which
// scatter a couple of degrees) find it at the distances zombies come from.
constexpr float kZombieScale = 1.2f;

// Scales the numbers rather than the objects' transforms, so hit boxes, meshes and joints all take
// the same final sizes. The head's top at 1.46 + 0.14 + 0.14 = 1.74 becomes about 2.09. Offsets
// written elsewhere, such as those of the crawl, are not scaled by this.
std::vector<PartShape> scaled(std::vector<PartShape> parts) {
    for (PartShape& p : parts) {
        p.joint *= kZombieScale;
        p.center *= kZombieScale;
        p.size *= kZombieScale;
    }
    return parts;
}

const std::vector<PartShape>& partShapes() {
    // Built once and not changed afterwards, so references to its entries stay valid; the mesh
    // factory in zombiePartMesh() holds one.
    static const std::vector<PartShape> parts = scaled({
        {"Torso", {0.0f, 0.9f, 0.0f}, {0.0f, 0.28f, 0.0f}, {0.44f, 0.56f, 0.24f}, kShirt},
        {"Head", {0.0f, 1.46f, 0.02f}, {0.0f, 0.14f, 0.02f}, {0.24f, 0.28f, 0.24f}, kSkin},
        {"ArmR", {0.3f, 1.38f, 0.0f}, {0.0f, 0.0f, 0.15f}, {0.12f, 0.12f, 0.3f}, kShirt},
        {"ForeArmR", {0.3f, 1.38f, 0.3f}, {0.0f, 0.0f, 0.14f}, {0.1f, 0.1f, 0.28f}, kSkin},
        {"HandR", {0.3f, 1.38f, 0.58f}, {0.0f, 0.0f, 0.06f}, {0.1f, 0.06f, 0.12f}, kSkin},
        {"ArmL", {-0.3f, 1.38f, 0.0f}, {0.0f, 0.0f, 0.15f}, {0.12f, 0.12f, 0.3f}, kShirt},
        {"ForeArmL", {-0.3f, 1.38f, 0.3f}, {0.0f, 0.0f, 0.14f}, {0.1f, 0.1f, 0.28f}, kSkin},
        {"HandL", {-0.3f, 1.38f, 0.58f}, {0.0f, 0.0f, 0.06f}, {0.1f, 0.06f, 0.12f}, kSkin},
        // The legs meet in the middle: a shot between them strikes one rather than passing through.
        {"LegR", {0.1f, 0.9f, 0.0f}, {0.0f, -0.22f, 0.0f}, {0.2f, 0.44f, 0.18f}, kTrousers},
        {"KneeR", {0.1f, 0.46f, 0.0f}, {0.0f, -0.23f, 0.0f}, {0.2f, 0.46f, 0.16f}, kTrousers},
        {"LegL", {-0.1f, 0.9f, 0.0f}, {0.0f, -0.22f, 0.0f}, {0.2f, 0.44f, 0.18f}, kTrousers},
        {"KneeL", {-0.1f, 0.46f, 0.0f}, {0.0f, -0.23f, 0.0f}, {0.2f, 0.46f, 0.16f}, kTrousers},
    });
    return parts;
}

// Paths start at the zombie's root, where the animator sits, and must match the "Model" and
// "Parts" objects made in buildZombie().
std::string partPath(const char* part) { return std::string("Model/Parts/") + part; }

// A looping swing of one part about its joint's x axis.
engine::KeyedTrack swing(const char* part, float degrees, float length, float phase, float baseDegrees = 0.0f) {
    // Five keys cover one full turn of the sine, and the first and last are equal, so the loop
    // closes without a jump. The phase is counted in turns: with 24 degrees, phase 0 gives 0, 24,
    // 0, -24, 0 and phase 0.5 gives the opposite swing, 0, -24, 0, 24, 0.
    engine::KeyedTrack t;
    t.path = partPath(part);
    for (int i = 0; i <= 4; ++i) {
        const float f = static_cast<float>(i) / 4.0f;
        const float a = baseDegrees + degrees * std::sin((f + phase) * 6.2831853f);
        t.rotation.push_back({f * length, engine::eulerToQuat({a, 0.0f, 0.0f})});
    }
    return t;
}

engine::KeyedClip gait(const std::string& name, float length, float legDegrees, float armDegrees, float lean) {
    engine::KeyedClip c;
    c.name = name;
    c.length = length;
    c.interpolation = engine::KeyInterpolation::Smooth;
    // The legs are half a turn apart, and each arm swings against the leg on its own side. The
    // knees swing about a bent base rather than about straight: with 24 degrees for the legs, the
    // right knee's keys are about 16.7, 19.3, 2.5, -0.1 and 16.7.
    c.tracks = {swing("LegR", legDegrees, length, 0.0f),          swing("LegL", legDegrees, length, 0.5f),
                swing("KneeR", legDegrees * 0.5f, length, 0.1f, legDegrees * 0.4f),
                swing("KneeL", legDegrees * 0.5f, length, 0.6f, legDegrees * 0.4f),
                swing("ArmR", armDegrees, length, 0.5f),          swing("ArmL", armDegrees, length, 0.0f),
                swing("Torso", 3.0f, length * 0.5f, 0.0f, lean)};
    return c;
}

// Here the part is a full path from the root, unlike the bare name that swing() takes, so that
// whole groups such as "Model/Parts" can be turned too.
engine::KeyedClip oneShot(const std::string& name, const char* part, float length, Vec3 peakDegrees, bool hold) {
    engine::KeyedClip c;
    c.name = name;
    c.length = length;
    c.loop = false;
    engine::KeyedTrack t;
    t.path = part;
    // The peak is reached at 40% of the clip. With hold set, the last key repeats the peak and the
    // pose stays, as a death needs; otherwise the part turns back to rest.
    t.rotation = {{0.0f, engine::kIdentityQuat}, {length * 0.4f, engine::eulerToQuat(peakDegrees)},
                  {length, hold ? engine::eulerToQuat(peakDegrees) : engine::kIdentityQuat}};
    c.tracks.push_back(t);
    return c;
}

// A zombie's states with their clips, made once: every zombie plays the same states, so a crowd shares one
// table and a level of many zombies does not make them again for each.
void addState(engine::AnimatorStates& states, engine::KeyedClip clip) {
    engine::AnimatorState s;
    // Take the name before the clip is moved away below.
    s.name = clip.name;
    // The parameter is looked up by name, so each animator using these states must declare it, as
    // buildZombie() does.
    s.speedParameter = "SpeedMultiplier";
    states.add(std::move(s), engine::Animator::prepareClip(std::move(clip)));
}

// The number at the end of each state name is part of the name, so code that asks for a state must
// stay within the counts used in these loops.
std::shared_ptr<const engine::AnimatorStates> makeStates() {
    auto table = std::make_shared<engine::AnimatorStates>();
    engine::AnimatorStates& a = *table;
    for (int i = 1; i <= 6; ++i) {
        // Zero leg degrees keep the legs and knees still; only the arms and the leaning torso
        // move. The lengths run from 2.3 to 3.8 seconds, so the variants do not keep time with one
        // another.
        engine::KeyedClip c = gait("Idle_" + std::to_string(i), 2.0f + 0.3f * static_cast<float>(i), 0.0f, 4.0f, 4.0f);
        // gait() has no head track, so it is added here, with the clip's own length so that both
        // loop together. The phase of 0.25 starts the head at its furthest turn: 7, 0, -7, 0, 7
        // degrees for the first idle.
        c.tracks.push_back(swing("Head", 6.0f + static_cast<float>(i), c.length, 0.25f));
        addState(a, std::move(c));
    }
    // The walks take 1.08 to 1.4 seconds a cycle, and the runs below 0.59 to 0.71.
    for (int i = 1; i <= 5; ++i)
        addState(a, gait("Walk_" + std::to_string(i), 1.0f + 0.08f * static_cast<float>(i), 24.0f, 8.0f, 8.0f));
    for (int i = 1; i <= 4; ++i)
        addState(a, gait("Run_" + std::to_string(i), 0.55f + 0.04f * static_cast<float>(i), 45.0f, 30.0f, 18.0f));
    for (int i = 1; i <= 3; ++i) {
        // The right arm goes to -60, -70 or -80 degrees depending on the variant, while the left
        // reaches -40 in all three.
        engine::KeyedClip c = oneShot("Attack_" + std::to_string(i), "Model/Parts/ArmR", 0.8f,
                                      {-50.0f - 10.0f * static_cast<float>(i), 0.0f, 0.0f}, false);
        // Only the track of this second clip is kept, so its empty name is of no consequence. Its
        // length must equal the first clip's for both arms to finish together.
        c.tracks.push_back(oneShot("", "Model/Parts/ArmL", 0.8f, {-40.0f, 0.0f, 0.0f}, false).tracks.front());
        addState(a, std::move(c));
    }
    // The torso is thrown back by 19 to 31 degrees and turned by -6, 0, 6 or 12, so the hits
    // differ in side as well as in strength.
    for (int i = 1; i <= 4; ++i)
        addState(a, oneShot("TakeHit_" + std::to_string(i), "Model/Parts/Torso", 0.35f,
                            {-15.0f - 4.0f * static_cast<float>(i), 6.0f * static_cast<float>(i - 2), 0.0f}, false));
    for (int i = 1; i <= 10; ++i) {
        // Falls backward or forward, a little to one side.
        const float pitch = (i % 2 == 0) ? 88.0f : -88.0f;
        // The turn is applied to "Parts", whose origin is at the feet, so the whole body topples
        // as one piece. Even numbers fall forward and odd ones backward; the sideways roll runs
        // from -12 to 15 degrees and is zero for the fifth.
        addState(a, oneShot("Die_" + std::to_string(i), "Model/Parts", 0.7f + 0.05f * static_cast<float>(i),
                            {pitch, 0.0f, static_cast<float>(i - 5) * 3.0f}, true));
    }
    // Lying along +Z and pulling itself forward; the crawl transition lowers the model root by 1.2.
    engine::KeyedClip crawl;
    crawl.name = "Crawl_2";
    crawl.length = 1.6f;
    crawl.interpolation = engine::KeyInterpolation::Smooth;
    engine::KeyedTrack body;
    body.path = "Model/Parts";
    // A single key holds the pose for the whole clip. With the model lowered by 1.2, the feet end
    // 0.18 above the root. Turned by 84 degrees, the body stretches forward, with the head's joint
    // about 0.34 up.
    body.position = {{0.0f, {0.0f, 1.38f, -0.5f}}};
    body.rotation = {{0.0f, engine::eulerToQuat({84.0f, 0.0f, 0.0f})}};
    crawl.tracks = {body, swing("ArmR", 40.0f, 1.6f, 0.0f, -150.0f), swing("ArmL", 40.0f, 1.6f, 0.5f, -150.0f)};
    addState(a, std::move(crawl));
    return table;
}

void addStates(engine::Animator& animator) {
    // Made when the first zombie is built and shared from then on. The table is const because a
    // change to it would reach all zombies at once.
    static const std::shared_ptr<const engine::AnimatorStates> states = makeStates();
    animator.setStates(states);
}

}  // namespace

namespace {

constexpr int kMaxKinds = 64;
constexpr std::size_t kMaxKindName = 32;
// An exclusive bound: both attack distances are read with `above` set, so exactly 0.2 is refused,
// while the upper limit itself is accepted.
constexpr double kMinAttackDistance = 0.2;
constexpr double kMaxAttackDistance = 100.0;
constexpr double kMaxTriggerDistance = 10'000.0;
// As for levels: blows (attack power times up to 4) and level health (+200) must stay inside an int.
constexpr int kMaxKindHealth = 1'000'000;
constexpr int kMaxKindAttackPower = 1'000'000;

// Checks stop at the first fault: a failing step returns false and the && chains and early returns
// pass it up, leaving the message for the caller to fetch from the reader.
class KindsReader : public JsonFieldReader {
public:
    using JsonFieldReader::JsonFieldReader;

    // On a fault the output may hold the kinds read so far, including a half-filled one, so
    // callers should pass a list they can discard.
    bool file(const json& j, std::vector<ZombieKind>& out) {
        if (!object(j, "", {"kinds"})) return false;
        auto it = j.find("kinds");
        if (it == j.end()) return fail("kinds", "is missing");
        if (!it->is_array()) return wrongType(*it, "kinds", "an array of zombie kinds");
        if (it->empty()) return fail("kinds", "is empty");
        if (it->size() > static_cast<std::size_t>(kMaxKinds))
            return fail("kinds", "has " + std::to_string(it->size()) + " entries, more than " + std::to_string(kMaxKinds));
        for (std::size_t i = 0; i < it->size(); ++i) {
            const std::string path = indexPath("kinds", i);
            // The entry starts with the defaults of ZombieKind, which remain for keys the file
            // leaves out. The reference is good only until the next emplace_back, so it must not
            // outlive this pass.
            ZombieKind& k = out.emplace_back();
            if (!kind((*it)[i], path, k)) return false;
            // Names are the lookup key, and zombieKind() returns the first match, so a second kind
            // of the same name could not be reached. Comparing with all earlier entries is cheap
            // with at most 64 kinds.
            for (std::size_t other = 0; other < i; ++other)
                if (out[other].name == k.name)
                    return fail(fieldPath(path, "name"), "= " + shownJson(json(k.name)) + " is taken by " +
                                                             indexPath("kinds", other));
        }
        return true;
    }

private:
    bool number(const json& v, const std::string& path, double min, double max, bool above, double& out) {
        if (!v.is_number()) return wrongType(v, path, "a number");
        const double x = v.get<double>();
        // This must come before the range test: comparisons with NaN are false, so NaN would pass
        // it.
        if (!std::isfinite(x)) return fail(path, "= " + shownJson(v) + " is not a finite number");
        // `above` makes the lower bound exclusive. With 0.2 as minimum, 0.2 fails when it is set
        // and passes when it is not.
        if ((above ? x <= min : x < min) || x > max)
            return fail(path, "= " + shownJson(v) + " is out of range (" + (above ? "above " : "") + shownNumber(min) +
                                  " to " + shownNumber(max) + ")");
        out = x;
        return true;
    }
    // The range is checked in double precision, before narrowing, so the float conversion cannot
    // overflow with the limits used here.
    bool asFloat(const json& v, const std::string& path, float& out, double min, double max, bool above = false) {
        double x = 0.0;
        if (!number(v, path, min, max, above, x)) return false;
        out = static_cast<float>(x);
        return true;
    }
    // Reading through a double lets 5 and 5.0 both count as 5, while 2.5 fails because its
    // truncated value 2 differs. The range test comes first, which keeps the cast to int within
    // bounds.
    bool asInt(const json& v, const std::string& path, int& out, int min, int max) {
        double x = 0.0;
        if (!number(v, path, min, max, false, x)) return false;
        if (std::trunc(x) != x) return fail(path, "= " + shownJson(v) + " is not a whole number");
        out = static_cast<int>(x);
        return true;
    }

    // Reads one entry of the list. The key list must be extended together with the fields below,
    // since it names the keys an entry may have.
    bool kind(const json& v, const std::string& path, ZombieKind& k) {
        if (!object(v, path,
                    {"name", "forceWalk", "forceRun", "forceCrawl", "attackDistance", "crawlAttackDistance",
                     "triggerDistance", "health", "attackPower", "groan"}))
            return false;
        auto flag = [&](std::string_view key, bool& out) {
            return optional(v, path, key, [&](const json& x, const std::string& p) { return asBool(x, p, out); });
        };
        auto distance = [&](std::string_view key, float& out, double min, double max, bool above) {
            return optional(v, path, key,
                            [&](const json& x, const std::string& p) { return asFloat(x, p, out, min, max, above); });
        };
        // The fields are read in this order and && stops at the first failure, so a file with
        // several faults reports one at a time.
        const bool ok =
            required(v, path, "name",
                     [&](const json& x, const std::string& p) {
                         if (!x.is_string()) return wrongType(x, p, "a string");
                         k.name = x.get<std::string>();
                         // The length is counted in bytes. The character test takes an unsigned
                         // char because isalnum() is undefined for negative values, which bytes
                         // outside ASCII could otherwise give.
                         const bool plain = !k.name.empty() && k.name.size() <= kMaxKindName &&
                                            std::all_of(k.name.begin(), k.name.end(), [](unsigned char c) {
                                                return std::isalnum(c) || c == '_' || c == '-';
                                            });
                         if (!plain)
                             return fail(p, "= " + shownJson(x) + " is not a plain name (letters, digits, _ and -, 1 to " +
                                                std::to_string(kMaxKindName) + ")");
                         return true;
                     }) &&
            flag("forceWalk", k.forceWalk) && flag("forceRun", k.forceRun) && flag("forceCrawl", k.forceCrawl) &&
            distance("attackDistance", k.attackDistance, kMinAttackDistance, kMaxAttackDistance, true) &&
            distance("crawlAttackDistance", k.crawlAttackDistance, kMinAttackDistance, kMaxAttackDistance, true) &&
            distance("triggerDistance", k.triggerDistance, 0.0, kMaxTriggerDistance, false) &&
            optional(v, path, "health",
                     [&](const json& x, const std::string& p) { return asInt(x, p, k.health, 1, kMaxKindHealth); }) &&
            optional(v, path, "attackPower",
                     [&](const json& x, const std::string& p) {
                         return asInt(x, p, k.attackPower, 0, kMaxKindAttackPower);
                     }) &&
            optional(v, path, "groan", [&](const json& x, const std::string& p) {
                if (!x.is_string()) return wrongType(x, p, "a sound name");
                const auto& known = sounds::names();
                // Checked while loading, so a misspelt sound is reported with its place in the
                // file rather than when a zombie is built.
                if (std::find(known.begin(), known.end(), x.get<std::string>()) == known.end())
                    return fail(p, "= " + shownJson(x) + " is not a sound of the library");
                k.groan = x.get<std::string>();
                return true;
            });
        if (!ok) return false;
        // The flags exclude one another. None of them set is allowed, and so is writing one out as
        // false.
        if (int(k.forceWalk) + int(k.forceRun) + int(k.forceCrawl) > 1)
            return fail(path, "sets more than one of forceWalk, forceRun, forceCrawl");
        return true;
    }
};

}  // namespace

bool parseZombiesText(const std::string& text, const std::string& file, std::vector<ZombieKind>& out,
                      std::string& error) {
    nlohmann::json j;
    if (!parseJsonText(text, file, j, error)) return false;
    // Parsed into a local list and moved to the caller at the end, so a faulty file leaves `out`
    // as it was.
    std::vector<ZombieKind> kinds;
    KindsReader reader(file);
    if (!reader.file(j, kinds)) {
        error = oneLine(reader.error());
        return false;
    }
    out = std::move(kinds);
    return true;
}

bool loadZombies(const std::string& path, std::vector<ZombieKind>& out, std::string& error) {
    std::error_code ec;
    // symlink_status() looks at the link itself, so a link to a missing target counts as present
    // and goes on to be read, instead of quietly giving the built-in kinds. A missing file is not
    // an error: the function succeeds with the built-in list.
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) {
        engine::log::info(path + ": not found; using the built-in zombie kinds");
        out = builtInKinds();
        return true;
    }
    std::string text;
    return readContentFile(path, "zombies file", text, error) && parseZombiesText(text, path, out, error);
}

void setZombieKinds(std::vector<ZombieKind> kinds) {
    // An empty list is ignored, as the fallback needs a first entry. Replacing the list ends the
    // validity of references obtained from zombieKinds() or zombieKind(); templates hold copies
    // and keep their old kind.
    if (!kinds.empty()) kindsStore() = std::move(kinds);
}

const std::vector<ZombieKind>& zombieKinds() { return kindsStore(); }

// An unknown name gives the first kind, so the caller gets a usable result in any case. The
// returned reference lasts until the kinds are replaced.
const ZombieKind& zombieKind(const std::string& name) {
    for (const ZombieKind& k : kindsStore())
        if (k.name == name) return k;
    // Names already complained about, so that spawning the same unknown type again does not fill
    // the log.
    static std::vector<std::string> reported;
    if (std::find(reported.begin(), reported.end(), name) == reported.end()) {
        reported.push_back(name);
        engine::log::error("zombies: unknown zombie type \"" + name + "\"; using \"" + kindsStore().front().name + "\"");
    }
    return kindsStore().front();
}

// The box is built around the part's joint, with the same centre and size as its collider, so what
// is seen is what can be hit. An unknown part name gives kNoMesh.
engine::MeshId zombiePartMesh(engine::MeshRegistry& registry, const std::string& partName) {
    for (const PartShape& p : partShapes()) {
        if (partName != p.name) continue;
        return registry.shared(std::string("zombie_part:") + p.name, [&p] {
            engine::MeshData data;
            engine::MeshBuilder(data).box(p.center, p.size, p.color);
            return data;
        });
    }
    return engine::kNoMesh;
}

namespace {

// The part meshes of a scene's zombies, in partShapes() order, looked up once: a crowd asks for them by the
// thousand. Looked up again should one of them have gone from the registry.
class ZombiePartMeshes : public engine::SceneSystem {
public:
    // Creates the scene's holder on first use and returns its list. The order is that of
    // partShapes(), so callers can index both alike.
    static const std::vector<engine::MeshId>& of(engine::Scene& scene) {
        auto* held = scene.system<ZombiePartMeshes>();
        if (!held) held = &scene.addSystem(std::make_unique<ZombiePartMeshes>());
        engine::MeshRegistry& registry = scene.app().meshes();
        // all_of() is true for an empty list, so emptiness is tested separately; otherwise a new
        // holder would pass as valid and return no meshes.
        const bool valid = !held->ids_.empty() && std::all_of(held->ids_.begin(), held->ids_.end(), [&](engine::MeshId id) {
            return registry.contains(id);
        });
        if (!valid) {
            // One missing mesh rebuilds the whole list, which keeps the ids in table order.
            held->ids_.clear();
            for (const PartShape& p : partShapes()) held->ids_.push_back(zombiePartMesh(registry, p.name));
        }
        return held->ids_;
    }

private:
    std::vector<engine::MeshId> ids_;
};

}  // namespace

// Fills an object that the caller has already made. The parts come before the animator because
// binding needs them in place.
void buildZombie(engine::Scene& scene, engine::GameObject& obj, const ZombieKind& kind) {
    obj.setTag("Zombie");
    obj.setLayer(kZombieLayer);
    // The animator, groan, body, mover with its capsule, and AI below.
    obj.reserveComponents(obj.components().size() + 6);
    engine::GameObject& model = scene.createObject("Model", &obj);
    model.setLayer(kZombieLayer);
    engine::GameObject& parts = scene.createObject("Parts", &model);
    parts.setLayer(kZombieLayer);
    parts.reserveChildren(partShapes().size());
    engine::GameObject* torso = nullptr;
    const engine::Vec4 tint = meshes::zombieTint(obj.name());
    const std::vector<engine::MeshId>& partMeshes = ZombiePartMeshes::of(scene);
    for (size_t i = 0; i < partShapes().size(); ++i) {
        const PartShape& p = partShapes()[i];
        // All parts are direct children of "Parts", not nested in one another. Turning an upper
        // arm therefore does not carry the forearm, which needs a track of its own to follow.
        engine::GameObject& part = scene.createObject(p.name, &parts);
        part.setLayer(kZombieLayer);
        // A collider and a renderer for each part, and morph weights as a third component for the
        // head.
        part.reserveComponents(part.name() == "Head" ? 3 : 2);
        // The object sits at the joint and the box is offset from it, so the clips turn a part
        // about its joint and not about its middle.
        part.transform().setLocalPosition(p.joint);
        auto& box = part.addComponent<engine::BoxCollider>();
        box.setSize(p.size);
        box.setCenter(p.center);
        if (part.name() == "Torso") torso = &part;
        if (part.name() == "Head") {
            auto& morph = part.addComponent<engine::MorphWeights>();
            morph.addTarget({"JawOpen", {}});
        }
        // A mesh per part, so a limb shot off (its object hidden) vanishes and the animator's poses show.
        auto& look = part.addComponent<engine::MeshRenderer>();
        look.mesh = partMeshes[i];
        look.tint = tint;
    }
    // A crawler from the start lies as one that lost its legs.
    if (kind.forceCrawl) model.transform().setLocalPosition({0.0f, -1.2f, 0.5f});

    auto& animator = obj.addComponent<engine::Animator>();
    // This is the parameter the shared states name as their speed. It belongs to this animator, so
    // one zombie can be slowed without touching the others.
    animator.addFloat("SpeedMultiplier", 1.0f);
    addStates(animator);
    // The parts are all there and in place (a crawler's model lowered): bind while they are in the cache.
    animator.bindNow();
    auto& groan = obj.addComponent<engine::AudioSource>();
    groan.clip = kind.groan;
    groan.loop = true;
    obj.addComponent<engine::RigidBody>().setKinematic(true);
    // The capsule is a trigger: bullets pass it and strike the body parts inside.
    auto& mover = obj.addComponent<engine::CharacterMover>();
    // The capsule is 2.16 high and centred at 1.08, so it reaches from the feet to just above the
    // head's top at about 2.09. Its radius is 0.36.
    mover.radius = 0.3f * kZombieScale;
    mover.height = 1.8f * kZombieScale;
    mover.center = {0.0f, 0.9f * kZombieScale, 0.0f};
    mover.collider().setTrigger(true);

    auto& ai = obj.addComponent<Zombie_AI>();
    // These are copies, so changes to one zombie's health or distances do not reach the kind or
    // other zombies.
    ai.type = kind.name;
    ai.torso = torso;
    ai.forceWalk = kind.forceWalk;
    ai.forceRun = kind.forceRun;
    ai.forceCrawl = kind.forceCrawl;
    ai.attackDistance = kind.attackDistance;
    ai.crawlAttackDistance = kind.crawlAttackDistance;
    ai.triggerDistance = kind.triggerDistance;
    ai.health = kind.health;
    ai.attackPower = kind.attackPower;
}

// The kind is captured by value, so the template does not depend on the store. The object's name,
// for example "Zombie_runner", is also what buildZombie() passes on to choose the tint.
engine::Template makeZombieTemplate(const ZombieKind& kind) {
    const std::string name = "Zombie_" + kind.name;
    return {name, [kind, name](engine::Scene& scene) -> engine::GameObject& {
                engine::GameObject& obj = scene.createObject(name);
                buildZombie(scene, obj, kind);
                return obj;
            }};
}

// With no types given, there is one template per kind in the store's order. Otherwise the result
// matches the given list entry by entry: repeats are kept, and an unknown type becomes the first
// kind, so indices still line up.
std::vector<engine::Template> makeZombieTemplates(const std::vector<std::string>& types) {
    std::vector<engine::Template> out;
    if (types.empty()) {
        for (const ZombieKind& k : zombieKinds()) out.push_back(makeZombieTemplate(k));
    } else {
        for (const std::string& type : types) out.push_back(makeZombieTemplate(zombieKind(type)));
    }
    return out;
}

}  // namespace content
