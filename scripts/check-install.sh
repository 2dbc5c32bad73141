#!/usr/bin/env bash
# Checks that the program installs like a Debian one: `cmake --install --strip` (make install)
# into an empty folder gives the stripped program and its manual page, which man renders; the
# Debian package and its -dbgsym package pass lintian, the packaged program is hardened
# (hardening-check), stripped, its debug information is in the -dbgsym package under its build
# ID, the package has the changelog's version, which the manual page names, the program that it
# holds starts (with no terminal it says so and ends with exit code 1), and the same sources
# built in another folder give the same bytes in both packages.
set -euo pipefail
cd "$(dirname "$0")/.."
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "$*" >&2
  exit 1
}
has_symbols() { readelf -S "$1" | grep -q -e '\.symtab' -e '\.debug_info'; }

cmake --install build/ci --prefix "$scratch/prefix" --strip >/dev/null
for file in bin/kalvinor share/man/man1/kalvinor.1; do
  [ -f "$scratch/prefix/$file" ] || fail "cmake --install gave no $file"
done
! has_symbols "$scratch/prefix/bin/kalvinor" || fail "cmake --install --strip left symbols in the program"
MANWIDTH=80 man -l "$scratch/prefix/share/man/man1/kalvinor.1" 2>/dev/null | grep -q '^EXIT STATUS' ||
  fail "man cannot render kalvinor(1)"

SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH
package=$(bash scripts/make-package.sh)
debug_package=${package%/*}/kalvinor-dbgsym_${package#*/kalvinor_}
debug_package=${debug_package%.deb}.ddeb
dpkg-deb -x "$package" "$scratch/root"
program=$scratch/root/usr/bin/kalvinor

# Control-flow protection is not asked for: the C library's start files on Debian 12 carry no CET
# marking, so no program linked there has one, whatever it is compiled with.
hardening-check --quiet --nocfprotection "$program" >&2 || fail "the packaged program is not hardened"
! has_symbols "$program" || fail "the packaged program is not stripped"
build_id=$(readelf -n "$program" | sed -n 's/^ *Build ID: *//p')
dpkg-deb -c "$debug_package" | grep >/dev/null "/usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug$" ||
  fail "$debug_package holds no debug information for build ID $build_id"

version=$(dpkg-parsechangelog -l packaging/changelog -S Version)
[ "$(dpkg-deb -f "$package" Version)" = "$version" ] || fail "the package's version is not the changelog's $version"
grep -q "^\.TH .*\"kalvinor $version\"" packaging/kalvinor.1 || fail "kalvinor(1) does not name version $version"

status=0
setsid -w "$program" </dev/null 2>"$scratch/errors" || status=$?
if [ "$status" -ne 1 ] || ! grep -q 'no terminal' "$scratch/errors"; then
  echo "the packaged program did not start as it should (exit $status):" >&2
  cat "$scratch/errors" >&2
  exit 1
fi

# The same sources in a folder of another name and depth, built again.
mkdir -p "$scratch/elsewhere/sources"
git ls-files -z | xargs -0 cp --parents -t "$scratch/elsewhere/sources"
again=$(cd "$scratch/elsewhere/sources" && bash scripts/make-package.sh)
for built in "$package" "$debug_package"; do
  cmp "$built" "$scratch/elsewhere/sources/${again%/*}/${built##*/}" ||
    fail "$built is not reproducible: built in another folder it differs"
done
echo "installed and packaged, hardened and reproducible: $(basename "$package")"
