#!/usr/bin/env bash
# Runs every fuzz target for a fixed number of executions and reports executions per second and any
# finding. The targets come from the clang build with the fuzz option (build-asan/ by default, as made
# by scripts/run-tests.sh); a missing build is configured and built first.
# Usage: bench/fuzz.sh [runs] [target-name...]     runs defaults to 1000000; names as in fuzz/, e.g.
#        bench/fuzz.sh 100000 tablename
# Findings (the input that broke the target) are kept under build-asan/fuzz-findings/.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${QUILLON_FUZZ_BUILD:-$root/build-asan}
runs=${1:-1000000}
shift || true

if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DQUILLON_SANITIZE=ON -DQUILLON_BUILD_FUZZ=ON >/dev/null
fi
if (($#)); then
  names=("$@")
else
  names=()
  for src in "$root"/fuzz/fuzz_*.cpp; do
    n=$(basename "$src" .cpp)
    names+=("${n#fuzz_}")
  done
fi
cmake --build "$build" --target "${names[@]/#/fuzz_}" >/dev/null

findings=$build/fuzz-findings
mkdir -p "$findings"
export QUILLON_FUZZ_ARTIFACTS=$findings
export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/cmake/lsan-thirdparty.supp}

printf '%-20s %12s %12s %10s  %s\n' target executions exec/s seconds finding
status=0
for name in "${names[@]}"; do
  log=$(mktemp)
  before=$(ls "$findings" | grep -c "^fuzz_$name-" || true)
  start=$SECONDS
  if "$root/fuzz/run-target.sh" "$build/fuzz/fuzz_$name" "$root/fuzz/corpus/$name" "$runs" >"$log" 2>&1; then
    finding=none
  else
    status=1
    artifact=$(ls -t "$findings" | grep "^fuzz_$name-" | head -1 || true)
    after=$(ls "$findings" | grep -c "^fuzz_$name-" || true)
    reason=$(grep -m1 -E 'ERROR: |property broken|runtime error' "$log" | sed 's/^==[0-9]*==//' || true)
    if ((after > before)); then
      finding="$findings/$artifact: $reason"
    else
      finding="failed without an artifact: ${reason:-see $log}"
    fi
  fi
  executed=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  printf '%-20s %12s %12s %10s  %s\n' "$name" "${executed:--}" "${rate:--}" "$((SECONDS - start))" "$finding"
  [ "$finding" = none ] && rm -f "$log"
done
exit $status
