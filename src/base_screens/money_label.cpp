/*
 * Writes the saved balance, or its default when none is saved, with a "$" into the object's own
 * text.
 */
#include "base_screens/money_label.h"

#include "engine/core/app.h"
#include "engine/core/game_object.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/text.h"
#include "game_flow/prefs_keys.h"

void MoneyLabel::enabled() {
    if (engine::Text* t = getComponent<engine::Text>())
        t->setText(app().culture().formatN0(app().prefs().getInt(prefs_keys::Money, prefs_keys::MoneyDefault)) + "$");
}
