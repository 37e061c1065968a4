#!/usr/bin/env bash
# Fuzzes the parsers of outside input with clang's libFuzzer under AddressSanitizer and
# UndefinedBehaviorSanitizer, in a build folder of its own (build/fuzz).
#   bash scripts/fuzz.sh TARGET SECONDS    run one target (level, weapons, zombies, shop, script, rich_text,
#                                          date_time) for SECONDS; new inputs go to build/fuzz/corpus/TARGET,
#                                          crashes to build/fuzz/findings/TARGET/
#   bash scripts/fuzz.sh --all SECONDS     every target at once for SECONDS each, on its seed corpus only
#                                          (what the test command runs)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

targets=(level weapons zombies shop script rich_text date_time)
usage() {
  echo "usage: bash scripts/fuzz.sh TARGET|--all SECONDS   (targets: ${targets[*]})" >&2
  exit 2
}
[ $# -eq 2 ] || usage
which="$1"
seconds="$2"
[[ "$seconds" =~ ^[1-9][0-9]*$ ]] || usage
if [ "$which" != "--all" ]; then
  found=no
  for t in "${targets[@]}"; do [ "$t" = "$which" ] && found=yes; done
  [ "$found" = yes ] || usage
fi

build=build/fuzz
cmake -S . -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DUT_SANITIZE=ON -DUT_FUZZ=ON -DUT_BUILD_TESTS=OFF -DUT_BUILD_BENCH=OFF \
  >/dev/null
if [ "$which" = "--all" ]; then
  cmake --build "$build" -j "${UT_FUZZ_JOBS:-4}" --target "${targets[@]/#/fuzz_}"
else
  cmake --build "$build" -j "${UT_FUZZ_JOBS:-4}" --target "fuzz_$which"
fi

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# run NAME SECONDS KEEP: KEEP=yes grows build/fuzz/corpus/NAME, otherwise only the seeds are read.
run() {
  local name="$1" secs="$2" keep="$3"
  local dict=()
  case "$name" in rich_text|date_time) ;; *) dict=(-dict=fuzz/json.dict) ;; esac
  local findings="$build/findings/$name"
  mkdir -p "$findings"
  # libFuzzer writes new inputs to the first folder: the seeds in the repository are only read.
  local out="$build/corpus/$name"
  if [ "$keep" != yes ]; then
    out="$build/smoke/$name"
    rm -rf "$out"
  fi
  mkdir -p "$out"
  local corpora=("$out" fuzz/corpus/"$name")
  "$build/fuzz/fuzz_$name" -max_total_time="$secs" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$findings/" "${dict[@]}" "${corpora[@]}"
}

if [ "$which" != "--all" ]; then
  run "$which" "$seconds" yes
  exit
fi

logs="$build/logs"
mkdir -p "$logs"
pids=()
for t in "${targets[@]}"; do
  run "$t" "$seconds" no >"$logs/$t.log" 2>&1 &
  pids+=($!)
done
status=0
for i in "${!targets[@]}"; do
  t="${targets[$i]}"
  if wait "${pids[$i]}"; then
    echo "fuzz $t: $(grep -o 'stat::number_of_executed_units: *[0-9]*' "$logs/$t.log" | grep -o '[0-9]*$') runs, no finding"
  else
    echo "fuzz $t: FAILED (see $logs/$t.log and $build/findings/$t/)" >&2
    tail -n 30 "$logs/$t.log" >&2
    status=1
  fi
done
exit "$status"
