#!/usr/bin/env bash
# Builds the Debian package of the program into build/package/, with its debug symbols in a
# -dbgsym package beside it, and checks both with lintian, which must report no error. Prints the
# package's path last.
#
# The build is reproducible: Debian's build flags map the source folder out of the program, and
# every time stamp in the packages is SOURCE_DATE_EPOCH, unless given the time of the last commit
# (or of the newest changelog entry outside a git checkout).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build/package
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null) ||
    SOURCE_DATE_EPOCH=$(date -d "$(sed -n 's/^ -- .*>  //p;T;q' packaging/changelog)" +%s)
fi
export SOURCE_DATE_EPOCH
rm -f "$dir"/kalvinor*.deb "$dir"/kalvinor*.ddeb
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKALVINOR_TESTS=OFF -DKALVINOR_BENCH=OFF \
  -DKALVINOR_DEBIAN_FLAGS=ON -DKALVINOR_DEB_LAYOUT=ON -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build "$dir" >/dev/null
(cd "$dir" && cpack -G DEB >/dev/null)
package=$(ls "$dir"/kalvinor_*.deb)
debug_package=$(bash scripts/make-debug-package.sh "$dir/kalvinor" "$package")
lintian --fail-on error "$package" "$debug_package" >&2
echo "$package"
