#!/usr/bin/env bash
# Sets up (scripts/setup.sh), starts the throw-away test servers on loopback, runs every test.
# Usage: scripts/run-tests.sh [ctest arguments...]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh" "$root/build"
"$root/scripts/services.sh" start
# shellcheck source=/dev/null
source "$root/scripts/test-env.sh"
export QUILLON_REQUIRE_ALL_DATABASES=1
cd "$root/build"
ctest --output-on-failure "$@"
