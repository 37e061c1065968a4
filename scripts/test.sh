#!/usr/bin/env bash
# Sets everything up, builds the sanitizer test preset and runs every test.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/setup.sh
jobs="$(nproc 2>/dev/null || echo 2)"
cmake --preset test
cmake --build --preset test -j "$jobs"

# The window and renderer tests need a display: without one, run a virtual one (Xvfb + Mesa) for the
# length of the tests.
if [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null 2>&1; then
  display=99
  while [ -e "/tmp/.X${display}-lock" ] && [ "$display" -lt 120 ]; do display=$((display + 1)); done
  Xvfb ":${display}" -screen 0 1280x720x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  trap 'kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true' EXIT
  for _ in $(seq 100); do
    [ -e "/tmp/.X11-unix/X${display}" ] && break
    sleep 0.1
  done
  export DISPLAY=":${display}"
fi
ctest --preset test -j "$jobs"

# Each parser of outside input under libFuzzer for a few seconds on its seed corpus (own clang build).
UT_FUZZ_JOBS="$jobs" bash scripts/fuzz.sh --all 3
