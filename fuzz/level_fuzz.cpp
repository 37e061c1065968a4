// A level file's text through the level loader: any bytes give a level or one line of error.
#include <cstddef>
#include <cstdint>
#include <string>

#include "content/level_data.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    content::LevelData level;
    std::string error;
    const bool ok = content::parseLevelText(fuzz::text(data, size), "level_01.json", level, error);
    fuzz::expectOutcome(ok, error);
    if (ok) fuzz::check(level.totalZombies() >= 0 && level.stepKills.size() == level.stepTargets.size());
    return 0;
}
