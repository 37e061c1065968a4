/*
 * Flips the stored sound switch and brings the master volume and the button's label in line with
 * it. The new value must be stored before refresh runs, because refresh reads it back from the
 * preferences.
 */
#include "sound/sound_toggle.h"

#include "engine/audio/audio_device.h"
#include "engine/core/app.h"
#include "engine/core/game_object.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/text.h"
#include "game_flow/prefs_keys.h"

namespace keys = prefs_keys;

void SoundToggle::toggle() {
    engine::Prefs& prefs = app().prefs();
    const bool on = prefs.getInt(keys::Sounds, keys::SoundsDefault) != 0;
    // Anything other than 0 counts as on, so the first toggle stores 0.
    prefs.setInt(keys::Sounds, on ? 0 : 1);
    prefs.save();
    refresh();
}

void SoundToggle::refresh() {
    const bool on = app().prefs().getInt(keys::Sounds, keys::SoundsDefault) != 0;
    // Sounds already playing (the ambience) follow the switch at once through the master volume.
    app().audio().setMasterVolume(on ? 1.0f : 0.0f);
    if (engine::GameObject* label = gameObject().child("Text"))
        if (auto* text = label->getComponent<engine::Text>()) text->setText(on ? "SOUND: ON" : "SOUND: OFF");
}
