#pragma once
// The built-in player: plays through the touch input a person uses, with a person's reaction time and
// finger speed, so that a run shows how the game plays rather than how a perfect aimbot would.
#include <cstdint>
#include <string>

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/random.h"

namespace engine {
class App;
class GameObject;
class Scene;
}  // namespace engine

namespace app {

class AutoPlayer {
public:
    // How a person plays; the defaults are a casual phone player's.
    struct Habits {
        float buttonReaction[2] = {0.8f, 1.6f};  // seconds from a button showing to the tap
        float aimReaction[2] = {0.25f, 0.45f};    // seconds from a new zombie in sight to the finger moving
        float dragSpeed[2] = {0.5f, 0.8f};        // finger speed in screen widths per second
        float sightRange = 24.0f;                 // farthest zombie aimed at: a gun does half damage past 25
        float steadyDegrees = 0.6f;               // aim error the finger no longer corrects
    };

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
    engine::Vec3 aimOffset_{0.0f};  // where on the zombie the eye settled, from its feet
    const void* sceneSeen_ = nullptr;
};

}  // namespace app
