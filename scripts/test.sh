#!/usr/bin/env bash
# Sets everything up, builds the sanitizer test preset and runs every test.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/setup.sh
jobs="$(nproc 2>/dev/null || echo 2)"
cmake --preset test
cmake --build --preset test -j "$jobs"
ctest --preset test -j "$jobs"
