/*
 * Labels a shop category button and, if the category is unlocked, connects its click to the shop's
 * item panel. The saved unlock flag is read only in init, so a later change needs another init to
 * bind the button.
 */
#include "shop/category.h"

#include "engine/core/app.h"
#include "engine/core/game_object.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "game_flow/prefs_keys.h"
#include "shop/item_manager.h"
#include "sound/sound_manager.h"

void Category::init() {
    const int unlocked =
        app().prefs().getInt(prefs_keys::categoryUnlocked(categoryName), prefs_keys::CategoryUnlockedDefault);
    if (unlocked == 1) {
        if (auto* button = getComponent<engine::Button>())
            button->addClickListener([self = engine::Ref<Category>(this)] {
                // The listener holds a handle, so a click after the category has gone does
                // nothing.
                if (Category* c = self.get()) c->OnCategoryButtonClicked();
            });
    }
    engine::GameObject* name = gameObject().child("NameText");
    if (engine::Text* t = name ? name->getComponent<engine::Text>() : nullptr) t->setText(categoryName);
}

void Category::OnCategoryButtonClicked() {
    if (SoundManager::ins) SoundManager::ins->playButtonClick();
    if (ItemManager::ins) ItemManager::ins->showItemPanel(this);
}
