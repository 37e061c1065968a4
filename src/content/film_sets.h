#pragma once
// Small scenes the game films for the main menu's clips (scripts/make_menu_videos.sh): a train on rails
// through the forest with smoke, and a cabin with a fire in the yard at night. Everything in them repeats
// every kFilmPeriod seconds, so a clip of that length loops without a seam.
#include <string>
#include <vector>

namespace engine {
class Scene;
}

namespace content {

inline constexpr float kFilmPeriod = 4.0f;

// "train_1" .. "train_3", "shelter_1" .. "shelter_3".
const std::vector<std::string>& filmNames();
// False for a name that is not a film.
bool buildFilmSet(engine::Scene& scene, const std::string& name);

}  // namespace content
