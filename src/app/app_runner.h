#pragma once
// The command line: play in a window, run headless (optionally scripted), inspect saved progress, or
// check the content files.

namespace app {

// Returns the process exit code. Every fault is one line on stderr and a non-zero code.
int run(int argc, char** argv);

}  // namespace app
