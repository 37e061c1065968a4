#include "shop/item_manager.h"

#include "engine/core/game_object.h"

namespace {
void hideBlinks(engine::GameObject& root, const char* groupName) {
    engine::GameObject* group = root.child(groupName);
    if (!group) return;
    for (auto& entry : group->children())
        if (engine::GameObject* blink = entry->child("BlinkImage")) blink->setActive(false);
}
}  // namespace

void ItemManager::resetCategoryBlink() {
    ++blinkResets_;
    hideBlinks(gameObject(), "Categories");
}

void ItemManager::resetItemBlink() {
    ++blinkResets_;
    hideBlinks(gameObject(), "Items");
}
