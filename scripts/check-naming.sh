#!/usr/bin/env bash
# Checks the naming rule of .clang-tidy over every source file of a configured build (by default
# build/ci); prints each name that breaks it and fails if there is one.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build/ci}
report=$(run-clang-tidy -p "$dir" -j "$(nproc)" -quiet 2>/dev/null | sed "s/\x1b\[[0-9;]*m//g" | grep -E 'error: invalid case style' | sort -u || true)
if [ -n "$report" ]; then
  echo "$report"
  exit 1
fi
echo "naming rule: every name of $dir's sources keeps it"
