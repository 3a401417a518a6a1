#!/usr/bin/env bash
# Sets up (scripts/setup.sh), builds the benchmarks into their own build folder, starts what they
# need, runs them and prints their figures. Never part of the test run.
# Usage: scripts/run-bench.sh [--list] [name...] [-- arguments for every benchmark run]
#   name: bench/bench_<name>.cpp (default: every benchmark), e.g. scripts/run-bench.sh startup
# Adding a benchmark is adding bench/bench_<name>.cpp; a line "// bench-needs: display services" in it
# asks for an X server (Xvfb, DISPLAY exported) and the database test servers (QUILLON_TEST_* exported).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$root/build
bench_build=${QUILLON_BENCH_BUILD_DIR:-$root/build-bench}

mapfile -t available < <(cd "$root/bench" && ls bench_*.cpp 2>/dev/null | sed 's/^bench_//; s/\.cpp$//')
selected=()
extra=()
while (($#)); do
  case $1 in
    --list) printf '%s\n' "${available[@]}"; exit 0 ;;
    --) shift; extra=("$@"); break ;;
    *) selected+=("$1"); shift ;;
  esac
done
((${#selected[@]})) || selected=("${available[@]}")
((${#selected[@]})) || { echo "no benchmarks in bench/" >&2; exit 1; }
for name in "${selected[@]}"; do
  [ -f "$root/bench/bench_$name.cpp" ] || { echo "no benchmark '$name' (have: ${available[*]})" >&2; exit 1; }
done

needs() { # needs NAME WHAT: does bench_NAME.cpp ask for WHAT?
  grep -m1 '^// bench-needs:' "$root/bench/bench_$1.cpp" 2>/dev/null | grep -qw "$2"
}

"$root/scripts/setup.sh" "$build"
# Same build type as the program's own build, so the figures are those of what users run.
if [ ! -f "$bench_build/build.ninja" ]; then
  cmake -S "$root" -B "$bench_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUILLON_BUILD_BENCH=ON -DQUILLON_BUILD_TESTS=OFF >/dev/null
fi
targets=()
for name in "${selected[@]}"; do targets+=("bench_$name"); done
cmake --build "$bench_build" -j2 --target "${targets[@]}"

work=$(mktemp -d /tmp/quillon-run-bench-XXXXXX)
xvfb_pid=
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

want_display=0 want_services=0
for name in "${selected[@]}"; do
  needs "$name" display && want_display=1
  needs "$name" services && want_services=1
done
if ((want_display)); then
  # A display of our own, so nothing on the desktop competes with the measurement; -displayfd
  # picks a free number and reports it once the server accepts connections.
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || { echo "Xvfb did not start:" >&2; cat "$work/xvfb.log" >&2; exit 1; }
  export DISPLAY=":$(head -n1 "$work/display")"
fi
if ((want_services)); then
  "$root/scripts/services.sh" start
  # shellcheck source=/dev/null
  source "$root/scripts/test-env.sh"
fi

export QUILLON_SOURCE_DIR=$root QUILLON_BUILD_DIR=$build QUILLON_BENCH_BUILD_DIR=$bench_build
status=0
for name in "${selected[@]}"; do
  echo
  echo "=== $name ==="
  "$bench_build/bench/bench_$name" "${extra[@]}" || { status=$?; echo "=== $name failed (exit $status) ===" >&2; }
done
exit "$status"
