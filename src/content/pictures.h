#pragma once
#include <string>
#include <vector>

namespace engine {
class PictureLibrary;
}

namespace content {

// Gives the picture library the painters of the game's pictures (the damage overlay, the cutscenes); each
// paints on first use. Idempotent.
void registerGamePictures(engine::PictureLibrary& library);

// The cutscene pictures registerGamePictures paints, one per standing level: "cutscene_01", ...
std::vector<std::string> cutscenePictureNames();

}  // namespace content
