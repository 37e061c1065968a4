#!/usr/bin/env bash
# Sets everything up, builds the Release preset and starts the game; arguments go to the game.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/setup.sh
jobs="$(nproc 2>/dev/null || echo 2)"
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs" --target undead-trail
exec ./build/release/undead-trail "$@"
