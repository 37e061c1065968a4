// Label text with <b> and <color=...> tags through the rich-text parser: runs never invent text, and
// what is left after the tags is never longer than what came in.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/ui/rich_text.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = fuzz::text(data, size);
    const auto runs = engine::parseRichText(text, engine::Vec4(1.0f, 1.0f, 1.0f, 0.5f));
    std::size_t shown = 0;
    for (const auto& run : runs) {
        fuzz::check(!run.text.empty());
        for (int i = 0; i < 4; ++i) fuzz::check(std::isfinite(run.color[i]) && run.color[i] >= 0.0f && run.color[i] <= 1.0f);
        shown += run.text.size();
    }
    fuzz::check(shown <= text.size());
    if (auto colour = engine::parseColor(text)) {
        for (int i = 0; i < 4; ++i) fuzz::check((*colour)[i] >= 0.0f && (*colour)[i] <= 1.0f);
    }
    return 0;
}
