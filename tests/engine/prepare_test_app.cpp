// The engine's tests run on bare apps: the engine knows no game content.
#include "engine/core/app.h"
#include "support/test_app.h"

namespace testing_support {

void prepareTestApp(engine::App&) {}

}  // namespace testing_support
