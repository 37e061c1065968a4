// A headless run's script file through the script loader.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/script.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<app::ScriptEvent> events;
    std::string error;
    const bool ok = app::parseScript(fuzz::text(data, size), "script.json", events, error);
    fuzz::expectOutcome(ok, error);
    if (ok) {
        // Both ends of the range are allowed, so an event at exactly kMaxRunSeconds passes.
        for (const auto& e : events) fuzz::check(std::isfinite(e.at) && e.at >= 0 && e.at <= app::kMaxRunSeconds);
        // The events are moved into the player, so their times have to be checked before this
        // line.
        app::ScriptPlayer player(std::move(events));
        fuzz::check(std::isfinite(player.endTime()));
    }
    return 0;
}
