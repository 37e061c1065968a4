#include "engine/core/app.h"

#include <algorithm>

#include "engine/core/scene.h"
#include "engine/prefs/prefs.h"

namespace engine {

App::App(AppConfig config)
    : config_(std::move(config)),
      random_(config_.seed),
      prefs_(std::make_unique<Prefs>(config_.prefsPath.empty() ? Prefs::defaultPath() : config_.prefsPath)),
      platform_(config_.platform),
      scenes_(*this) {
    if (config_.now) wallClock_.set(*config_.now);
}

App::~App() {
    // Scenes go before the services their components use.
    scenes_.unload();
}

void App::frame(float realDt) {
    realDt = std::max(0.0f, realDt);
    input_.beginFrame();
    time_.unscaledDeltaTime = realDt;
    time_.unscaledTime += realDt;
    wallClock_.tick(realDt);
    time_.deltaTime = std::min(realDt * std::max(0.0f, time_.timeScale), Time::kMaxFrameStep);
    time_.time += time_.deltaTime;
    ++time_.frameCount;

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
