#pragma once
#include <string>

namespace engine {
class App;
}

namespace app {

// The one-line JSON picture of a run that `--dump-state` prints after "STATE ".
std::string dumpState(engine::App& app);

}  // namespace app
