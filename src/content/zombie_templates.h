#pragma once
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/template.h"
#include "engine/render/mesh.h"

namespace engine {
class GameObject;
class Scene;
}  // namespace engine

namespace content {

// One kind of zombie as content/zombies.json describes it; a level's zombie "type" names a kind.
struct ZombieKind {
    std::string name = "walker";
    bool forceWalk = false;
    bool forceRun = false;
    bool forceCrawl = false;
    float attackDistance = 6.0f;
    float crawlAttackDistance = 6.0f;
    float triggerDistance = 0.0f;
    int health = 100;
    int attackPower = 1;
    std::string groan = "groan_1";
};

// Reads content/zombies.json: {"kinds": [kind, ...]}, each kind an object with
//   "name"                  plain name (letters, digits, _ and -), unique; levels name kinds by it
//   "forceWalk", "forceRun", "forceCrawl"   bool, default false, at most one true
//   "attackDistance", "crawlAttackDistance" metres, above 0.2, at most 100 (default 6)
//   "triggerDistance"       metres, 0 to 10000 (default 0)
//   "health"                int 1 to 1000000 (default 100); "attackPower" int 0 to 1000000 (default 1)
//   "groan"                 a sound of the library (default "groan_1")
// Unknown and repeated keys are faults. A missing file keeps the built-in kinds (logged); a broken one fails
// with one line in `error`.
bool parseZombiesText(const std::string& text, const std::string& file, std::vector<ZombieKind>& out,
                      std::string& error);
bool loadZombies(const std::string& path, std::vector<ZombieKind>& out, std::string& error);
// The kinds templates are made from: the last loaded, or the built-in walker, runner and crawler.
void setZombieKinds(std::vector<ZombieKind> kinds);
const std::vector<ZombieKind>& zombieKinds();
// The kind of this name; an unknown name logs once and gives the first kind.
const ZombieKind& zombieKind(const std::string& name);

// Puts a zombie on `obj` (an empty object): animator, groan, mover capsule, kinematic body and the body
// parts "Head", "ArmR", "ForeArmR", "HandR", ... as siblings under "Model/Parts", each a layer-6 box
// collider. Returns the Zombie_AI's object, `obj` itself.
void buildZombie(engine::Scene& scene, engine::GameObject& obj, const ZombieKind& kind);
engine::Template makeZombieTemplate(const ZombieKind& kind);
// One template per entry of `types`, in order; with no types, one per kind.
std::vector<engine::Template> makeZombieTemplates(const std::vector<std::string>& types = {});

// The mesh of a body part by its name, made on first use; kNoMesh for other names.
engine::MeshId zombiePartMesh(engine::MeshRegistry& registry, const std::string& partName);

}  // namespace content
