#!/usr/bin/env bash
# Soak: the built-in player plays every level on the sanitizer build for a stretch of game time, with a
# fresh store, and the run's memory and error lines are reported.
#   bash scripts/soak.sh [GAME_SECONDS]      default 1800 (30 minutes of game time)
# Prints the resident memory a minute into the run and at its end (and the peak), the levels reached and
# every error line; exits non-zero when the game fails or logs an error.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
seconds="${1:-1800}"
[[ "$seconds" =~ ^[1-9][0-9]*$ ]] || { echo "usage: bash scripts/soak.sh [GAME_SECONDS]" >&2; exit 2; }

cmake --preset test >/dev/null
cmake --build --preset test -j "${UT_JOBS:-4}" --target undead-trail >/dev/null

work="$(mktemp -d "${TMPDIR:-/tmp}/ut-soak-XXXXXX")"
trap 'rm -rf "$work"' EXIT
export UT_AUDIO=null ASAN_OPTIONS="detect_leaks=1" LSAN_OPTIONS="suppressions=$PWD/tests/render/lsan_suppressions.txt:print_suppressions=0"

build/test/undead-trail --headless --autoplay --scene Game --seed 7 --seconds "$seconds" --dump-state \
  --prefs "$work/prefs.db" >"$work/out.txt" 2>"$work/err.txt" &
pid=$!

rss() { awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null || true; }
peak() { awk '/^VmHWM:/ {print $2}' "/proc/$pid/status" 2>/dev/null || true; }
start_rss="" last_rss="" last_peak="" began=$SECONDS
while kill -0 "$pid" 2>/dev/null; do
  now="$(rss)"
  if [ -n "$now" ]; then
    last_rss="$now"
    last_peak="$(peak)"
    if [ -z "$start_rss" ] && [ $((SECONDS - began)) -ge 60 ]; then start_rss="$now"; fi
  fi
  sleep 2
done
status=0
wait "$pid" || status=$?
[ -n "$start_rss" ] || start_rss="$last_rss"

echo "soak: $seconds s of game time in $((SECONDS - began)) s, exit $status"
echo "soak: resident memory ${start_rss:-?} kB a minute in, ${last_rss:-?} kB at the end, peak ${last_peak:-?} kB"
grep -o '"currentLevel":[0-9]*\|"LevelsPlayed":[0-9]*\|"CurrentLevel":[0-9]*\|"Money":[0-9]*' "$work/out.txt" | tr '\n' ' ' || true
echo
errors="$(grep -c '^error:' "$work/err.txt" || true)"
echo "soak: $errors error lines"
grep '^error:\|runtime error\|ERROR: ' "$work/err.txt" | sort | uniq -c | sort -rn | head -20 || true
[ "$status" -eq 0 ] && [ "$errors" -eq 0 ]
