#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time, as the CTest tests of
# the label fuzz.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${KALVINOR_FUZZ_SECONDS:-60}
dir=build/fuzz
CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKALVINOR_FUZZ=ON \
  -DKALVINOR_TESTS=OFF -DKALVINOR_BENCH=OFF -DKALVINOR_WERROR=ON -DKALVINOR_FUZZ_SECONDS="$seconds" >/dev/null
cmake --build "$dir" -j "$(nproc)"
# The targets run two at a time, sharing the machine's cores.
(cd "$dir" && ctest -L fuzz -j 2 --output-on-failure)
