#include "content/horse_templates.h"

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "player/horse.h"

namespace content {

namespace {

engine::Template horse(const std::string& name) {
    return {name, [name](engine::Scene& scene) -> engine::GameObject& {
                engine::GameObject& root = scene.createObject(name);
                root.addComponent<Horse>();
                engine::GameObject& model = scene.createObject("Model", &root);
                model.transform().setLocalPosition({0.0f, 0.0f, 0.0f});
                return root;
            }};
}

}  // namespace

std::vector<engine::Template> makeHorseTemplates() { return {horse("Horse_Bay"), horse("Horse_Grey")}; }

}  // namespace content
