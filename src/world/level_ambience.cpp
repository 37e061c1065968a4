/*
 * Waits frame by frame until the game runs, then makes a single attempt to start the ambience
 * sound.
 */
#include "world/level_ambience.h"

#include "engine/audio/audio_source.h"
#include "engine/core/app.h"
#include "engine/core/game_object.h"
#include "engine/prefs/prefs.h"
#include "game_flow/game_controller.h"
#include "game_flow/prefs_keys.h"

void LevelAmbience::frameTick(float) {
    if (started_) return;
    GameController* gc = GameController::ins;
    if (!gc || !gc->isGameRunning()) return;
    // Set before the sound setting is read, so switching sounds on later does not start the
    // ambience.
    started_ = true;
    if (app().prefs().getInt(prefs_keys::Sounds, prefs_keys::SoundsDefault) == 0) return;
    if (auto* source = getComponent<engine::AudioSource>(); source && source->isEnabled()) source->play();
}
