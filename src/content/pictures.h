#pragma once

namespace content {

// Paints the game's pictures (the damage overlay, the cutscenes) into the picture library. Idempotent.
void registerGamePictures();

}  // namespace content
