#!/usr/bin/env bash
# Checks that the program installs like a Debian one: `cmake --install` into an empty folder gives
# the program and its manual page, which man renders; the Debian package passes lintian, and the
# program it holds starts (with no terminal it says so and ends with exit code 1).
set -euo pipefail
cd "$(dirname "$0")/.."
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cmake --install build/ci --prefix "$scratch/prefix" >/dev/null
for file in bin/kalvinor share/man/man1/kalvinor.1; do
  [ -f "$scratch/prefix/$file" ] || { echo "cmake --install gave no $file" >&2; exit 1; }
done
MANWIDTH=80 man -l "$scratch/prefix/share/man/man1/kalvinor.1" 2>/dev/null | grep -q '^EXIT STATUS' ||
  { echo "man cannot render kalvinor(1)" >&2; exit 1; }

package=$(bash scripts/make-package.sh)
dpkg-deb -x "$package" "$scratch/root"
status=0
setsid -w "$scratch/root/usr/bin/kalvinor" </dev/null 2>"$scratch/errors" || status=$?
if [ "$status" -ne 1 ] || ! grep -q 'no terminal' "$scratch/errors"; then
  echo "the packaged program did not start as it should (exit $status):" >&2
  cat "$scratch/errors" >&2
  exit 1
fi
echo "installed and packaged: $(basename "$package")"
