#include "engine/core/app.h"

#include <algorithm>
#include <filesystem>

#include "engine/ads/desktop_ads.h"
#include "engine/ads/desktop_consent.h"
#include "engine/ads/service_worker.h"

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_device.h"
#include "engine/core/scene.h"
#include "engine/prefs/prefs.h"
#include "engine/render/font.h"
#include "engine/render/mesh.h"
#include "engine/render/picture_library.h"

namespace engine {

App::App(AppConfig config)
    : config_(std::move(config)),
      random_(config_.seed),
      prefs_(std::make_unique<Prefs>(config_.prefsPath.empty() ? Prefs::defaultPath() : config_.prefsPath)),
      platform_(config_.platform),
      meshes_(std::make_unique<MeshRegistry>()),
      pictures_(std::make_unique<PictureLibrary>()),
      fonts_(std::make_unique<Fonts>()),
      audio_(std::make_unique<AudioDevice>()),
      clips_(std::make_unique<AudioClips>()),
      scenes_(*this) {
    if (config_.now) wallClock_.set(*config_.now);
    serviceWorker_ = std::make_unique<ads::ServiceWorker>(config_.realTimeServices ? ads::ServiceWorker::Clock::Real
                                                                                   : ads::ServiceWorker::Clock::Stepped);
    ads_ = std::make_unique<ads::DesktopAdsSdk>(*serviceWorker_, mainThread_, adPresenter_, settings_, config_.seed);
    // The consent answer lives beside the store: prefs.db keeps it in prefs.consent.json.
    const std::string record = std::filesystem::path(prefs_->path()).replace_extension(".consent.json").string();
    consent_ = std::make_unique<ads::DesktopConsentSdk>(*serviceWorker_, mainThread_, adPresenter_, settings_, record);
}

App::~App() {
    // Scenes go before the services their components use; the services' thread stops before they go.
    scenes_.unload();
    serviceWorker_.reset();
    mainThread_.clear();
}

void App::frame(float realDt) {
    realDt = std::max(0.0f, realDt);
    platform_.reapOpeners();
    input_.beginFrame();
    time_.unscaledDeltaTime = realDt;
    time_.unscaledTime += realDt;
    wallClock_.tick(realDt);
    time_.deltaTime = std::min(realDt * std::max(0.0f, time_.timeScale), Time::kMaxFrameStep);
    time_.time += time_.deltaTime;
    ++time_.frameCount;

    // The fixed point where the other threads' answers meet the frame: the services catch up with the
    // app's clock (at once on the stepped clock), then what they handed over runs, then anything they have on
    // screen takes its input before the scene sees it.
    serviceWorker_->advanceTo(time_.unscaledTime);
    mainThread_.drain();
    adPresenter_.frame(*this);

    stepsLastFrame_ = 0;
    if (Scene* scene = scenes_.active()) {
        scene->frameBegin(time_.deltaTime);
        scene->runStarts();
        const double h = time_.fixedDeltaTime;
        while (time_.fixedTime + h <= time_.time + 1e-9) {
            scene->physicsTick(static_cast<float>(h));
            time_.fixedTime += h;
            ++stepsLastFrame_;
            // A load requested from a physics callback still waits for the end of the frame.
        }
        scene->runStarts();
        scene->frameTick(time_.deltaTime);
        scene->runDelayedCalls();
        scene->resumeSequences();
        scene->flushDestroyed();
    } else {
        time_.fixedTime = time_.time;
    }
    scenes_.applyPending();
    if (afterFrame_) afterFrame_();
}

}  // namespace engine
