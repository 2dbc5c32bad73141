#!/usr/bin/env bash
# Checks that every C++ source of the repository is formatted by .clang-format: prints each place
# that differs and fails if there is one, or if clang-format cannot run. Debian 12's clang-format
# (14) is the yardstick; `clang-format -i FILE` formats a file. Tables aligned by hand stand
# between "// clang-format off" and "// clang-format on".
set -euo pipefail
cd "$(dirname "$0")/.."

fail() {
  echo "check-format: $*" >&2
  exit 1
}

command -v clang-format >/dev/null || fail "clang-format is not installed (scripts/install-deps.sh installs it)"
[ -f .clang-format ] || fail "there is no .clang-format"
mapfile -t sources < <(find platform frame crt_tests dos_tests tests bench -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
[ ${#sources[@]} -gt 0 ] || fail "no sources found"

status=0
clang-format --dry-run -Werror --style=file "${sources[@]}" || status=$?
if [ "$status" -ne 0 ]; then
  fail "clang-format found sources that differ from .clang-format (above), or could not read them"
fi
echo "format: all ${#sources[@]} sources keep .clang-format"
