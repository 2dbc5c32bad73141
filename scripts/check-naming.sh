#!/usr/bin/env bash
# Checks the naming rule of .clang-tidy over every source file of the repository in a configured
# build's compile database (by default build/ci); prints each name that breaks it and fails if
# there is one. A check that could not run fails as well: clang-tidy missing, no compile database,
# a rule that no longer catches a wrong name, a source that does not parse, or clang-tidy failing
# for any other reason. Its messages are shown, never dropped.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build/ci}

fail() {
  echo "check-naming: $*" >&2
  exit 1
}

for tool in clang-tidy run-clang-tidy; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/install-deps.sh installs it)"
done
[ -f "$dir/compile_commands.json" ] || fail "$dir has no compile_commands.json: configure that build first"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
without_colours() { sed 's/\x1b\[[0-9;]*m//g' "$@"; }

# The rule is in force: a local that breaks it is caught.
printf 'int Canary() {\n  int wrong_name = 0;\n  return wrong_name;\n}\n' >"$work/canary.cpp"
clang-tidy --config-file=.clang-tidy "$work/canary.cpp" -- -std=c++20 >"$work/canary.log" 2>&1 || true
if ! without_colours "$work/canary.log" | grep -q "invalid case style for local variable 'wrong_name'"; then
  cat "$work/canary.log" >&2
  fail "clang-tidy did not catch a name that breaks the rule: the rule or the tool is broken"
fi

# The repository's own sources, not what the build generates (the layer tests' include probes
# are meant not to compile).
top=$(printf '%s' "$(pwd -P)" | sed 's/[][\.*^$()+?{}|]/\\&/g')
sources="^$top/(platform|frame|crt_tests|dos_tests|tests|bench)/"
count=$(grep -oE '"file": *"[^"]*"' "$dir/compile_commands.json" | sed 's/^"file": *"//; s/"$//' | grep -cE "$sources" || true)
[ "$count" -gt 0 ] || fail "$dir's compile database holds none of the repository's sources"

status=0
run-clang-tidy -p "$dir" -j "$(nproc)" -quiet "$sources" >"$work/tidy.log" 2>&1 || status=$?
without_colours "$work/tidy.log" >"$work/plain.log"
naming=$(grep -E 'error: invalid case style' "$work/plain.log" | sort -u || true)
others=$(grep -E '(error|warning): ' "$work/plain.log" | grep -v 'error: invalid case style' | sort -u || true)
if [ -n "$naming" ]; then
  echo "$naming"
  [ -z "$others" ] || echo "$others"
  exit 1
fi
[ -z "$others" ] || { echo "$others"; fail "clang-tidy reported errors other than the naming rule's (above)"; }
if [ "$status" -ne 0 ]; then
  # clang-tidy's "N warnings generated." counts what it kept quiet about in other headers.
  grep -vE '^[0-9]+ warnings? generated\.$' "$work/plain.log" >&2 || true
  fail "clang-tidy failed (exit status $status)"
fi
echo "naming rule: every name of the $count sources in $dir keeps it"
