#!/usr/bin/env bash
# Runs one fuzz target for a fixed number of executions from its seed corpus.
# Usage: fuzz/run-target.sh <target> <seed-corpus-dir> <runs> [more libFuzzer flags...]
# The seeds are only read: what the run learns goes to a scratch folder that is removed afterwards,
# so the corpus in the repository never changes by itself. A finding is kept in the current folder
# (crash-*, leak-*, ...) and makes the exit status non-zero.
set -euo pipefail
target=$1 seeds=$2 runs=$3
shift 3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$target" -runs="$runs" -print_final_stats=1 -max_len=4096 -timeout=30 \
  -artifact_prefix="${QUILLON_FUZZ_ARTIFACTS:-$PWD}/$(basename "$target")-" "$@" "$scratch" "$seeds"
