#!/usr/bin/env bash
# Sets up (scripts/setup.sh) and starts the application.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh" "$root/build"
exec "$root/build/app/quillon" "$@"
