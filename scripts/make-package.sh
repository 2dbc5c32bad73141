#!/usr/bin/env bash
# Builds the Debian package of the program into build/package/ and checks it with lintian, which
# must report no error. Prints the package's path last.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build/package
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKALVINOR_TESTS=OFF -DKALVINOR_BENCH=OFF \
  -DKALVINOR_DEB_LAYOUT=ON -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build "$dir" >/dev/null
(cd "$dir" && cpack -G DEB >/dev/null)
package=$(ls "$dir"/kalvinor_*.deb)
lintian --fail-on error "$package" >&2
echo "$package"
