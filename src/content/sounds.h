#pragma once
// The game's sounds: recipes over the engine's synthesizer, every one built in code at 44100 Hz mono. The
// same name and seed always give the same samples.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class AudioClips;
}

namespace content::sounds {

inline constexpr uint32_t kSeed = 0x5eed1234u;

// The sound named `name`, or nothing for a name it does not know.
std::optional<std::vector<float>> make(std::string_view name, uint32_t seed = kSeed);
// Its length in seconds, known without making it.
std::optional<float> lengthOf(std::string_view name);
// Every name make() knows.
const std::vector<std::string>& names();
// Gives the app's clips every sound as a recipe, made the first time it is needed.
void registerSounds(engine::AudioClips& clips);

}  // namespace content::sounds
