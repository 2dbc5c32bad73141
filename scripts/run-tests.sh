#!/usr/bin/env bash
# Checks the format of every source, then builds and runs every test: a build with warnings as
# errors, the naming rule, a build under AddressSanitizer and UndefinedBehaviorSanitizer, the
# install and the package (lintian, hardening, the debug symbols apart, one version, and two
# builds in two folders byte for byte the same), and the fuzz targets for a bounded time each. A
# Release build with warnings as errors is built as well, since GCC warns at -O3 about what it
# does not see at -O2; that build is not tested again: its tests would run the same sources once
# more, and the tests already take most of CI's time on two cores.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

configure_and_build() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DKALVINOR_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

configure_and_test() {
  configure_and_build "$@"
  (cd "$1" && ctest --output-on-failure -j "$jobs" --timeout 600)
}

echo "== the format of .clang-format"
bash scripts/check-format.sh
echo "== build with warnings as errors"
configure_and_test build/ci -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "== the naming rule"
bash scripts/check-naming.sh build/ci
echo "== Release build with warnings as errors, built only"
configure_and_build build/ci-release -DCMAKE_BUILD_TYPE=Release
echo "== build under the sanitizers"
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
  configure_and_test build/asan -DCMAKE_BUILD_TYPE=Debug -DKALVINOR_SANITIZE=ON -DKALVINOR_BENCH=OFF
echo "== installing and packaging"
bash scripts/check-install.sh
echo "== fuzz targets"
bash scripts/run-fuzzers.sh
