/*
 * Maps scene names to builder functions and swaps the active scene for another. Both load
 * overloads and reloadActive only store an index in pending_, where a later request replaces an
 * earlier one, and applyPending carries it out; loadNow does both at once. An index is a position
 * in scenes_, which never shrinks, so a stored one stays valid.
 */
#include "engine/core/scene_manager.h"

#include "engine/core/log.h"
#include "engine/core/scene.h"

namespace engine {

SceneManager::SceneManager(App& app) : app_(app) {}
SceneManager::~SceneManager() { unload(); }

void SceneManager::registerScene(std::string name, Builder builder) {
    for (auto& e : scenes_)
        if (e.name == name) {
            // Replacing the builder in place keeps the scene's build index.
            e.builder = std::move(builder);
            return;
        }
    scenes_.push_back({std::move(name), std::move(builder)});
}

bool SceneManager::hasScene(const std::string& name) const { return buildIndexOf(name) >= 0; }

int SceneManager::buildIndexOf(const std::string& name) const {
    for (size_t i = 0; i < scenes_.size(); ++i)
        if (scenes_[i].name == name) return static_cast<int>(i);
    return -1;
}

void SceneManager::load(const std::string& name) {
    int i = buildIndexOf(name);
    if (i < 0) {
        log::error("Scene '" + name + "' couldn't be loaded because it has not been registered");
        return;
    }
    pending_ = i;
}

void SceneManager::load(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= sceneCount()) {
        log::error("Scene with build index " + std::to_string(buildIndex) + " couldn't be loaded");
        return;
    }
    pending_ = buildIndex;
}

void SceneManager::reloadActive() {
    if (active_) pending_ = active_->buildIndex();
}

bool SceneManager::loadNow(const std::string& name) {
    int i = buildIndexOf(name);
    if (i < 0) return false;
    pending_ = i;
    applyPending();
    return true;
}

void SceneManager::applyPending() {
    if (!pending_) return;
    int index = *pending_;
    // Cleared before the builder runs, so a load requested inside the builder stays pending for
    // the next call.
    pending_.reset();
    // Without this, the new Scene would be constructed while the old one was still alive.
    unload();
    active_ = std::make_unique<Scene>(app_, scenes_[index].name, index);
    scenes_[index].builder(*active_);
    ++loads_;
}

void SceneManager::unload() { active_.reset(); }

}  // namespace engine
