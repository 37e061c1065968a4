#pragma once
#include <string>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace engine {
class GameObject;
class Text;
}  // namespace engine

// One train or shelter thumbnail: which clip and ambience it plays, its upkeep job's name, and the level
// from which it can be chosen. Its own button chooses it.
class ScrollViewItem : public engine::Component {
public:
    int id = 0;  // into the clip and ambience lists of its kind
    std::string title;
    int requiredLevel = 1;
    engine::Ref<engine::Text> levelText;
    engine::Ref<engine::GameObject> lockImage;

    void started() override;
};
