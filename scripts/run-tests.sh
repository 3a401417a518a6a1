#!/usr/bin/env bash
# Sets up (scripts/setup.sh), starts the throw-away test servers on loopback, runs every test twice:
# in the normal build (build/) and in the clang build with AddressSanitizer, UndefinedBehaviorSanitizer
# and the fuzz targets (build-asan/), where any sanitizer report fails its test.
# Usage: scripts/run-tests.sh [--no-sanitizer] [ctest arguments...]
#   --no-sanitizer  skips the instrumented build and run, for a quick local check
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
sanitizer=1
if [ "${1:-}" = "--no-sanitizer" ]; then
  sanitizer=0
  shift
fi

"$root/scripts/setup.sh" "$root/build"
if ((sanitizer)); then
  if [ ! -f "$root/build-asan/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S "$root" -B "$root/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
      -DQUILLON_SANITIZE=ON -DQUILLON_BUILD_FUZZ=ON >/dev/null
  fi
  cmake --build "$root/build-asan"
fi
"$root/scripts/services.sh" start
# shellcheck source=/dev/null
source "$root/scripts/test-env.sh"
export QUILLON_REQUIRE_ALL_DATABASES=1

# Both runs go ahead whatever the first gives, so one CI run shows every failure of either build.
status=0
echo "== normal build"
(cd "$root/build" && ctest --output-on-failure "$@") || status=1
if ((sanitizer)); then
  echo "== sanitizer build"
  (cd "$root/build-asan" && ctest --output-on-failure "$@") || status=1
fi
exit $status
