#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${KALVINOR_FUZZ_SECONDS:-60}
dir=build/fuzz
CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKALVINOR_FUZZ=ON \
  -DKALVINOR_TESTS=OFF -DKALVINOR_BENCH=OFF -DKALVINOR_WERROR=ON >/dev/null
cmake --build "$dir" -j "$(nproc)"
shopt -s nullglob
for target in "$dir"/tests/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  echo "-- $(basename "$target") for ${seconds}s"
  corpus=$(mktemp -d)
  "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 "$corpus" \
    > "$dir/$(basename "$target").log" 2>&1 || { tail -40 "$dir/$(basename "$target").log"; exit 1; }
  rm -rf "$corpus"
done
