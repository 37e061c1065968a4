// The game's tests run on apps that hold the game's sounds and pictures, as the game's own app does.
#include "content/pictures.h"
#include "content/sounds.h"
#include "engine/core/app.h"
#include "support/test_app.h"

namespace testing_support {

void prepareTestApp(engine::App& app) {
    content::sounds::registerSounds(app.clips());
    content::registerGamePictures(app.pictures());
}

}  // namespace testing_support
