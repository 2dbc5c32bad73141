#!/usr/bin/env bash
# Builds and runs every test: a build with warnings as errors, a build under AddressSanitizer and
# UndefinedBehaviorSanitizer, and the fuzz targets for a bounded time each.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

configure_and_test() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DKALVINOR_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 600)
}

echo "== build with warnings as errors"
configure_and_test build/ci -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "== the naming rule"
bash scripts/check-naming.sh build/ci
echo "== build under the sanitizers"
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
  configure_and_test build/asan -DCMAKE_BUILD_TYPE=Debug -DKALVINOR_SANITIZE=ON -DKALVINOR_BENCH=OFF
echo "== installing and packaging"
bash scripts/check-install.sh
echo "== fuzz targets"
bash scripts/run-fuzzers.sh
