#!/usr/bin/env bash
# Soak: the built-in player plays every level for a stretch of game time, with a fresh store, and the run's
# memory and error lines are reported.
#   bash scripts/soak.sh [GAME_SECONDS] [test|release]     default 1800 (30 minutes of game time), test
# "test" runs the sanitizer build: any ASan/UBSan report or leak at exit fails the soak. Its resident memory
# is mostly the allocator's: freed blocks wait in ASan's quarantine (256 MB by default) before they are
# reused, so it climbs for minutes and then levels off. "release" runs the optimised build, whose resident
# memory is the game's own. Prints the resident memory curve (about 20 points over the run), the memory a
# minute in (a tenth of the run for release) and at the end, the peak, the levels reached and every error
# line; exits non-zero when the game fails or logs an error.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
seconds="${1:-1800}"
build="${2:-test}"
usage() { echo "usage: bash scripts/soak.sh [GAME_SECONDS] [test|release]" >&2; exit 2; }
[[ "$seconds" =~ ^[1-9][0-9]*$ ]] || usage
[[ "$build" == test || "$build" == release ]] || usage

cmake --preset "$build" >/dev/null
cmake --build --preset "$build" -j "${UT_JOBS:-3}" --target undead-trail >/dev/null

work="$(mktemp -d "${TMPDIR:-/tmp}/ut-soak-XXXXXX")"
trap 'rm -rf "$work"' EXIT
# intercept_tls_get_addr=0: see tests/CMakeLists.txt (a false tracer crash at the leak check).
export UT_AUDIO=null ASAN_OPTIONS="detect_leaks=1:intercept_tls_get_addr=0" LSAN_OPTIONS="suppressions=$PWD/tests/render/lsan_suppressions.txt:print_suppressions=0"

"build/$build/undead-trail" --headless --autoplay --scene Game --seed 7 --seconds "$seconds" --dump-state \
  --prefs "$work/prefs.db" >"$work/out.txt" 2>"$work/err.txt" &
pid=$!

# The release build plays 30 minutes in seconds, so it is sampled more often. The kernel's high-water mark
# lags behind the resident size, so the peak is the larger of it and the samples.
interval=2
[ "$build" = release ] && interval=0.1
status_of() { awk -v key="$1" '$1 == key ":" {print $2}' "/proc/$pid/status" 2>/dev/null || true; }
began=$(date +%s.%N)
last_peak=""
: >"$work/rss.txt"
while kill -0 "$pid" 2>/dev/null; do
  now="$(status_of VmRSS)"
  if [ -n "$now" ]; then
    echo "$(echo "$(date +%s.%N) - $began" | bc) $now" >>"$work/rss.txt"
    peak_now="$(status_of VmHWM)"
    [ -n "$peak_now" ] && last_peak="$peak_now"
  fi
  sleep "$interval"
done
status=0
wait "$pid" || status=$?
wall="$(echo "$(date +%s.%N) - $began" | bc)"

echo "soak: $seconds s of game time on the $build build in $(printf '%.1f' "$wall") s, exit $status"
awk -v early="$([ "$build" = release ] && echo "$wall / 10" | bc -l || echo 60)" -v peak="${last_peak:-?}" '
  { t[NR] = $1; r[NR] = $2; if (peak == "?" || $2 > peak + 0) peak = $2 }
  !start && $1 >= early { start = $2 }
  END {
    if (NR == 0) { print "soak: no memory samples"; exit }
    if (!start) start = r[NR]
    step = NR > 20 ? NR / 20 : 1
    line = "soak: resident memory (s: MB)"
    for (i = 1; i <= NR; i += step) line = line sprintf(" %.1f: %.1f", t[int(i)], r[int(i)] / 1024)
    print line sprintf(" %.1f: %.1f", t[NR], r[NR] / 1024)
    printf "soak: resident memory %d kB %s in, %d kB at the end, peak %s kB\n", start, \
      (early == 60 ? "a minute" : "a tenth of the run"), r[NR], peak
  }' "$work/rss.txt"
grep -o '"currentLevel":[0-9]*\|"LevelsPlayed":[0-9]*\|"CurrentLevel":[0-9]*\|"Money":[0-9]*' "$work/out.txt" | tr '\n' ' ' || true
echo
errors="$(grep -c '^error:' "$work/err.txt" || true)"
reports="$(grep -c 'runtime error\|ERROR: ' "$work/err.txt" || true)"
echo "soak: $errors error lines, $reports sanitizer reports"
grep '^error:\|runtime error\|ERROR: ' "$work/err.txt" | sort | uniq -c | sort -rn | head -20 || true
[ "$status" -eq 0 ] && [ "$errors" -eq 0 ] && [ "$reports" -eq 0 ]
