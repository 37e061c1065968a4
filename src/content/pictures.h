#pragma once
#include <string>
#include <vector>

namespace content {

// Paints the game's pictures (the damage overlay, the cutscenes) into the picture library. Idempotent.
void registerGamePictures();

// The cutscene pictures registerGamePictures paints, one per standing level: "cutscene_01", ...
std::vector<std::string> cutscenePictureNames();

}  // namespace content
