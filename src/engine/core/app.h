#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/ads/ad_presenter.h"
#include "engine/core/main_thread_queue.h"
#include "engine/core/random.h"
#include "engine/core/scene_manager.h"
#include "engine/core/settings.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/platform/culture.h"
#include "engine/platform/platform.h"
#include "engine/platform/wall_clock.h"
#include "engine/render/render_texture.h"

namespace engine {

class AudioClips;
class AudioDevice;
class Fonts;
class MeshRegistry;
class PictureLibrary;
class Prefs;
class Scene;
namespace ads {
class AdsSdk;
class ConsentSdk;
class ServiceWorker;
}  // namespace ads

struct AppConfig {
    std::string prefsPath;  // empty: the user's data directory
    uint64_t seed = 1;
    PlatformId platform = buildPlatform();
    std::string contentDir = UT_CONTENT_DIR;
    std::optional<WallTime> now{};  // the wall clock starts here instead of the system's time
    // The advertising and consent stand-ins answer on the steady clock (windowed play) instead of the
    // app's own clock, which keeps headless runs and tests repeatable.
    bool realTimeServices = false;
};

// The services that outlive scenes, and the frame loop that drives the active scene.
class App {
public:
    explicit App(AppConfig config);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    Time& time() { return time_; }
    const Time& time() const { return time_; }
    Random& random() { return random_; }
    Prefs& prefs() { return *prefs_; }
    Settings& settings() { return settings_; }
    SceneManager& scenes() { return scenes_; }
    Input& input() { return input_; }
    Platform& platform() { return platform_; }
    Culture& culture() { return culture_; }
    RenderTargets& renderTargets() { return renderTargets_; }
    // Universal time for things that run while the game is closed (upkeep); settable for runs and tests.
    WallClock& wallClock() { return wallClock_; }
    // What scenes draw and play with: kept across scene loads, gone with the app.
    MeshRegistry& meshes() { return *meshes_; }
    PictureLibrary& pictures() { return *pictures_; }
    Fonts& fonts() { return *fonts_; }
    AudioClips& clips() { return *clips_; }
    AudioDevice& audio() { return *audio_; }
    const std::string& contentDir() const { return config_.contentDir; }
    Scene* activeScene() const { return scenes_.active(); }
    // Work handed to the main thread by other threads; drained once a frame, before the scene's frame.
    MainThreadQueue& mainThread() { return mainThread_; }
    ads::AdsSdk& ads() { return *ads_; }
    ads::ConsentSdk& consent() { return *consent_; }
    ads::AdPresenter& adPresenter() { return adPresenter_; }
    ads::ServiceWorker& serviceWorker() { return *serviceWorker_; }

    // One frame of `realDt` real seconds: input, physics steps, frame ticks, delayed calls, sequences,
    // deferred destruction, then a requested scene load.
    void frame(float realDt);
    // Called after every frame (the window draws here).
    void setAfterFrame(std::function<void()> fn) { afterFrame_ = std::move(fn); }
    int physicsStepsLastFrame() const { return stepsLastFrame_; }

private:
    AppConfig config_;
    Time time_;
    Random random_;
    std::unique_ptr<Prefs> prefs_;
    Settings settings_;
    Input input_;
    Platform platform_;
    Culture culture_;
    RenderTargets renderTargets_;
    WallClock wallClock_;
    std::unique_ptr<MeshRegistry> meshes_;
    std::unique_ptr<PictureLibrary> pictures_;
    std::unique_ptr<Fonts> fonts_;
    // The device goes after the clips it holds buffers of.
    std::unique_ptr<AudioDevice> audio_;
    std::unique_ptr<AudioClips> clips_;
    SceneManager scenes_;
    MainThreadQueue mainThread_;
    ads::AdPresenter adPresenter_;
    std::unique_ptr<ads::ServiceWorker> serviceWorker_;
    std::unique_ptr<ads::AdsSdk> ads_;
    std::unique_ptr<ads::ConsentSdk> consent_;
    std::function<void()> afterFrame_;
    int stepsLastFrame_ = 0;
};

}  // namespace engine
