#!/usr/bin/env bash
# The grid write path's randomized differential test (tests/dal/tst_writediff.cpp), run longer and
# with any seed. The test servers must be running (scripts/services.sh start).
# Usage: bench/writediff.sh [--seed N] [--ops M] [--kind TAG]...
#   --seed N   the generator's seed; without it a new one is drawn and printed
#   --ops M    operations per kind (the CTest run does 300)
#   --kind TAG one kind only, as the test names its rows: SQLite, PG, "MariaDB InnoDB",
#              "MariaDB MyISAM", Firebird, "ODBC SQLite", "ODBC PG", "ODBC MariaDB InnoDB",
#              "ODBC MariaDB MyISAM"; may be given more than once; default: every kind
# A failure prints the kind, the seed and the operation number: the same seed replays it.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${QUILLON_BUILD:-$root/build}
seed=""
ops=2000
kinds=()
while (($#)); do
  case "$1" in
    --seed) seed=${2:?--seed needs a number}; shift 2 ;;
    --ops) ops=${2:?--ops needs a number}; shift 2 ;;
    --kind) kinds+=("${2:?--kind needs a tag}"); shift 2 ;;
    *) echo "usage: $0 [--seed N] [--ops M] [--kind TAG]..." >&2; exit 2 ;;
  esac
done
if [ -z "$seed" ]; then
  seed=$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')
fi
[[ "$seed" =~ ^[0-9]+$ && "$ops" =~ ^[0-9]+$ ]] || { echo "--seed and --ops take whole numbers" >&2; exit 2; }

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j2 --target tst_writediff >/dev/null
# shellcheck source=../scripts/test-env.sh
source "$root/scripts/test-env.sh"

functions=()
for kind in "${kinds[@]}"; do
  functions+=("randomEditsMatchTheModel:$kind")
done
echo "writediff: seed $seed, $ops operations per kind"
start=$SECONDS
status=0
QT_QPA_PLATFORM=offscreen QUILLON_SOURCE_DIR=$root QUILLON_WRITEDIFF_SEED=$seed QUILLON_WRITEDIFF_OPS=$ops \
  "$build/tests/dal/tst_writediff" "${functions[@]}" || status=$?
echo "writediff: seed $seed, $ops operations per kind, $((SECONDS - start)) s, $([ $status = 0 ] && echo passed || echo FAILED)"
exit $status
