#pragma once
// The built-in player: plays through the touch input a person uses, with a person's reaction time and
// finger speed, so that a run shows how the game plays rather than how a perfect aimbot would.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/random.h"

namespace engine {
class App;
class GameObject;
class Scene;
}  // namespace engine

class Zombie_AI;

namespace app {

class AutoPlayer {
public:
    // How a person plays; the defaults are a casual phone player's.
    struct Habits {
        float buttonReaction[2] = {0.8f, 1.6f};  // seconds from a button showing to the tap
        float aimReaction[2] = {0.2f, 0.35f};     // seconds from a new zombie in sight to the finger moving
        float dragSpeed[2] = {0.5f, 0.8f};        // finger speed in screen widths per second
        float sightRange = 40.0f;                 // farthest zombie followed with the eye, the view raised
        float fireRange = 24.5f;                  // nearer, the eye goes on it (half damage past 25)
        float limbRange = 9.0f;                   // nearer than this it first shoots at an arm reaching for it
        float steadyDegrees = 0.3f;               // aim error the finger no longer corrects
        float switchShare = 0.75f;                // another takes the eye within this share of the held distance
        float silentPatience = 0.3f;              // seconds on a mark with the gun silent before a bigger one
        float limbPatience = 0.7f;                // seconds of fire at a limb before the head
        // Until it has seen a limb come off in the level it shoots at a leg (a big mark) instead, from
        // this far and for this long.
        float firstLimbRange = 20.0f;
        float firstLimbPatience = 2.5f;
        float lineDegrees = 3.0f;                 // a nearer one this close to the held one's bearing is in the way
    };

    // What the eye goes for on a zombie within range: a leg (until a limb has come off in the level) or
    // an arm reaching for the rider (close in), its head, or the middle of its body when the gun stays
    // silent on the smaller marks.
    enum class Mark { Arm, Leg, Head, Body };

    // Where the eye goes on `zombie`, seen from `eye`, `distance` from the rider: over its head while it is
    // beyond `fireRange` (no round spent at half damage); else `mark` (a limb only within `limbRange` and
    // while it is there, a leg only on a zombie still walking; else the head), held under it by the gun's
    // rise at that distance and off it by the side the gun is held on (`gunSide`, right of the eye), which
    // the shots start from.
    static engine::Vec3 aimPoint(const Zombie_AI& zombie, engine::Vec3 eye, float distance, Mark mark,
                                 float gunSide, const Habits& habits);
    // A live zombie as the eye sees it this frame.
    struct Sighting {
        float distance = 0.0f;  // from the rider's body
        bool onScreen = false;
        bool held = false;      // the one being aimed at
        bool underView = false; // in the line of fire: fired at, or standing in front of the held one
    };
    // The one to aim at: the nearest in sight within `sightRange`; the held one stays while it is in range
    // unless another is `switchShare` of its distance or nearer, or one nearer stands in the line of fire
    // (the gun is firing at it anyway, into whatever part the view crosses). -1 for none.
    static int chooseTarget(const std::vector<Sighting>& seen, const Habits& habits);
    // How far above the centre dot the shots land at `distance` (bullets leave high and drop).
    static float gunRise(float distance);

    explicit AutoPlayer(uint64_t seed);
    AutoPlayer(uint64_t seed, Habits habits);

    // Queues this frame's touches into the app's input, before the frame runs; `dt` is the real frame time.
    void apply(engine::App& app, float dt);

    // The buttons it taps when they are shown, in order of preference.
    static const char* const kButtons[];

private:
    void pressButtons(engine::App& app, engine::Scene& scene, float dt);
    void aim(engine::App& app, engine::Scene& scene, float dt);
    void lift(engine::App& app);
    void grip(engine::App& app);
    void moveFinger(engine::App& app, engine::Vec2 to);
    bool liftedThisFrame_ = false;

    engine::Random random_;
    Habits habits_;
    double clock_ = 0.0;
    std::string pendingButton_;
    double pressAt_ = 0.0;
    bool tapDown_ = false;
    engine::Vec2 tapPoint_{0.0f};
    // The aiming finger.
    bool fingerDown_ = false;
    engine::Vec2 finger_{0.0f};
    float speed_ = 0.0f;          // pixels per second of the current drag
    engine::Ref<engine::GameObject> target_;  // the zombie being aimed at
    double aimFrom_ = 0.0;        // when the finger may start moving toward it
    engine::Vec3 aimOffset_{0.0f};  // the eye's own slip around the point it wants
    Mark mark_ = Mark::Arm;
    double silentSince_ = -1.0;     // since when the gun has held fire with the eye steady on the mark
    float limbShooting_ = 0.0f;     // seconds of fire at the limb mark
    bool limbTaken_ = false;        // it has seen a limb come off in this level
    const void* sceneSeen_ = nullptr;
};

}  // namespace app
