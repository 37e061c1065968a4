#!/usr/bin/env bash
# Sets everything up, builds the Release preset and starts the game; arguments go to the game.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/setup.sh
jobs="$(nproc 2>/dev/null || echo 2)"
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs" --target undead-trail
if [ $# -eq 0 ]; then
  # No window in this build yet: play headless from the main menu into level 1 and print the state.
  exec ./build/release/undead-trail --headless --seconds 20 --dump-state \
    --script tests/scenario/play_from_menu.json
fi
exec ./build/release/undead-trail "$@"
