#!/usr/bin/env bash
# Builds the libFuzzer targets (preset "fuzz": clang, AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs each for SECONDS (default 60) from its committed seed corpus in fuzz/corpus/<target>/.
# New inputs go to a scratch folder, never into the repository; a crashing input is kept in
# build/fuzz/findings/. Prints each target's executions and exits non-zero when any target
# found a fault.
#   bash scripts/fuzz.sh [SECONDS] [TARGET...]
# KALVANE_FUZZ_PARALLEL=N runs N targets at once (default 1); KALVANE_FUZZ_OUT names the folder
# of the logs and findings (default build/fuzz); KALVANE_JOBS sets build jobs.
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root" || exit 1
seconds=${1:-60}
shift || true
case $seconds in
  '' | *[!0-9]*) echo "usage: $0 [SECONDS] [TARGET...]" >&2; exit 2 ;;
esac

mkdir -p build
cmake --preset fuzz >build/fuzz-configure.log 2>&1 || { cat build/fuzz-configure.log; exit 1; }
cmake --build --preset fuzz -j "${KALVANE_JOBS:-2}" >/dev/null || cmake --build --preset fuzz -j 1 || exit 1

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for dir in fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
fi

out=${KALVANE_FUZZ_OUT:-build/fuzz}
findings=$out/findings
logs=$out/logs
mkdir -p "$findings" "$logs"
scratch=$(mktemp -d /tmp/kalvane-fuzz.XXXXXX)
trap 'rm -rf "$scratch"' EXIT

run_target() { # run_target NAME: one libFuzzer run, its log in $logs/NAME.log
  local name=$1 program=build/fuzz/fuzz/${1}_fuzz
  mkdir -p "$scratch/$name"
  # -timeout: an input that takes this long is a hang (generous: a niced run on a busy machine
  # can wait seconds for a processor); -rss_limit_mb: one that needs this much memory is a leak
  # or a bomb.
  "$program" "$scratch/$name" "fuzz/corpus/$name" -max_total_time="$seconds" -timeout=60 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$findings/$name-" \
    >"$logs/$name.log" 2>&1
}

parallel=${KALVANE_FUZZ_PARALLEL:-1}
for name in "${targets[@]}"; do
  [ -x "build/fuzz/fuzz/${name}_fuzz" ] || { echo "no fuzz target $name" >&2; exit 2; }
  run_target "$name" &
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n; done
done
wait

failed=0
for name in "${targets[@]}"; do
  log=$logs/$name.log
  done_line=$(grep -E '^Done [0-9]+ runs in [0-9]+ second' "$log" | tail -n1)
  if [ -n "$done_line" ] && ! grep -qE '^==[0-9]+==ERROR|runtime error:|^SUMMARY: ' "$log"; then
    printf '%-17s ok     %s\n' "$name" "$done_line"
  else
    printf '%-17s FAILED (see %s; inputs in %s)\n' "$name" "$log" "$findings"
    grep -E 'ERROR|runtime error|SUMMARY|Test unit written' "$log" | head -n 5
    failed=1
  fi
done
exit "$failed"
