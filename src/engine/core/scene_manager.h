#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class App;
class Scene;

// Scenes registered by name, in build order. Loads are deferred to the end of the frame; a load destroys
// every object of the old scene before the new one is built.
class SceneManager {
public:
    using Builder = std::function<void(Scene&)>;
    explicit SceneManager(App& app);
    ~SceneManager();

    void registerScene(std::string name, Builder builder);
    bool hasScene(const std::string& name) const;
    int sceneCount() const { return static_cast<int>(scenes_.size()); }
    int buildIndexOf(const std::string& name) const;

    // Deferred to the end of the current frame. An unknown name is logged and ignored.
    void load(const std::string& name);
    void load(int buildIndex);
    void reloadActive();
    bool loadPending() const { return pending_.has_value(); }

    // Loads at once (start-up, tests). Returns false for an unknown name.
    bool loadNow(const std::string& name);
    void applyPending();
    void unload();

    Scene* active() const { return active_.get(); }
    int loadsCompleted() const { return loads_; }

private:
    struct Entry {
        std::string name;
        Builder builder;
    };
    App& app_;
    std::vector<Entry> scenes_;
    std::unique_ptr<Scene> active_;
    std::optional<int> pending_;
    int loads_ = 0;
};

}  // namespace engine
