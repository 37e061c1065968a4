/*
 * Sets up a thumbnail when it starts: it writes the level text, then locks or unlocks the item by
 * the saved level.
 */
#include "base_screens/scroll_view_item.h"

#include "engine/core/app.h"
#include "engine/core/game_object.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "engine/ui/window.h"
#include "game_flow/prefs_keys.h"

void ScrollViewItem::started() {
    if (engine::Text* t = levelText.get()) t->setText("Level: " + std::to_string(requiredLevel));
    engine::hide(lockImage.get());
    engine::Button* button = getComponent<engine::Button>();
    if (button) button->setInteractable(true);
    // Reaching the required level is enough: with requiredLevel 3, a saved level of 2 locks the
    // item and 3 leaves it open.
    if (app().prefs().getInt(prefs_keys::CurrentLevel, prefs_keys::CurrentLevelDefault) < requiredLevel) {
        if (button) button->setInteractable(false);
        engine::show(lockImage.get());
    }
}
