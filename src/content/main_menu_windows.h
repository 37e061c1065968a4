#pragma once
// The main menu: title, PLAY, TRAIN, SHELTER, the sound switch, the money; the train and shelter thumbnail lists; the
// video with its seek bar and back buttons; the money display and the upkeep cost window. Laid out to fit
// both 1280 x 720 and 720 x 1280.
//
// Object paths of its buttons:
//   MainMenu/PlayButton                     start the game
//   MainMenu/TrainButton                    the train list
//   MainMenu/ShelterButton                  the shelter list
//   MainMenu/SoundButton                    sound on and off
//   TrainThumbsPanel/Thumb1 .. ThumbN       choose a train (locked ones cannot be pressed)
//   ShelterThumbsPanel/Thumb1 .. ThumbN     choose a shelter
//   VideoScreen/ExitToMainMenuButton        from a list back to the main panel
//   VideoScreen/ExitToTrainMenuButton       from a train video back to the train list
//   VideoScreen/ExitToShelterMenuButton     from a shelter video back to the shelter list
//   VideoScreen/CostWindow/PayButton        pay the upkeep
#include "content/thumbnail_data.h"

namespace engine {
class Scene;
}
class VideoManager;

namespace content {

VideoManager& buildMainMenuWindows(engine::Scene& scene, const ThumbnailsData& thumbnails);

}  // namespace content
