// Stored upkeep times through the date-time parsers of a few cultures. The first byte picks the culture.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/platform/culture.h"
#include "engine/platform/wall_clock.h"
#include "fuzz_support.h"

// The first byte only selects the culture and the rest is the text: a first byte of 6 gives 6 % 4
// = 2, which is ja_JP.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const engine::Culture cultures[] = {engine::Culture("en_US"), engine::Culture("de_DE"),
                                               engine::Culture("ja_JP"), engine::Culture("ar_EG")};
    // An empty input has no culture byte to read.
    if (size == 0) return 0;
    const engine::Culture& culture = cultures[data[0] % 4];
    const std::string text = fuzz::text(data + 1, size - 1);
    if (auto t = engine::parseIsoUtc(text)) {
        fuzz::check(engine::inWallRange(*t));
        // An accepted time must survive formatting and parsing again unchanged.
        fuzz::check(engine::parseIsoUtc(engine::formatIsoUtc(engine::WallTime(*t))) == t);
    }
    if (auto t = culture.parseDateTime(text)) fuzz::check(engine::inWallRange(*t));
    return 0;
}
