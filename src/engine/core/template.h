#pragma once
#include <functional>
#include <string>

namespace engine {

class GameObject;
class Scene;

// A named builder of an object hierarchy; Scene::instantiate places what it builds.
struct Template {
    std::string name;
    std::function<GameObject&(Scene&)> build;
    explicit operator bool() const { return static_cast<bool>(build); }
};

}  // namespace engine
