#!/usr/bin/env bash
# Logs what a terminal emulator itself sends for each key of the real-terminal tests' key table:
# a logger in place of the program reads the terminal raw, under a virtual X server, while every
# key is pressed with real key events. Prints one line a key: the key, a tab, the bytes (od -c);
# an empty field where the terminal sent nothing.
#
#   scripts/log-terminal-keys.sh MODES -- TERMINAL-COMMAND...
#
# MODES is what the logger writes to the terminal first, as printf takes it: '' for the
# terminal's defaults, '\e[>1u' for kitty's keyboard protocol, '\e[?1036h\e[>4;2m' for "meta
# sends escape" and modifyOtherKeys 2. The command ends with the terminal's option that runs a
# command, e.g. `xterm -e`, `kitty --`, `xfce4-terminal -x`. Keys that stop a terminal from
# taking more keys (xfce4-terminal's F1 and Shift-F10) are left out with SKIP='F1 shift+F10'.
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -ge 2 ] && [ "$2" = "--" ] || { sed -n '2,13p' "$0" >&2; exit 2; }
modes=$1
shift 2

work=$(mktemp -d /tmp/keylog.XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# The logger: the terminal raw, the modes written, then every byte into the log.
cat > "$work/logger" <<'EOF'
#!/bin/sh
stty raw -echo -isig -ixon -icrnl
printf "$2"
: > "$1.ready"
exec cat > "$1"
EOF
chmod +x "$work/logger"

exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp -noreset > "$work/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -1 "$work/display")"
# A key for every key of the table, so that xdotool need not bind one for a key event (see the
# keymap); -noreset keeps it when the last client leaves.
xkbcomp -w 0 tests/realterm/display_keymap.xkb "$DISPLAY"

log=$work/log
"$@" "$work/logger" "$log" "$modes" > "$work/terminal.log" 2>&1 &
pids+=($!)
for _ in $(seq 300); do [ -e "$log.ready" ] && break; sleep 0.1; done
[ -e "$log.ready" ] || { echo "the terminal did not start the logger:" >&2; cat "$work/terminal.log" >&2; exit 1; }
window=$(timeout 20 xdotool search --sync --onlyvisible --pid "${pids[1]}" | head -1)
xdotool windowfocus --sync "$window"

# After each key, "x" and "y": the bytes before them are the key's (no key sends "xy").
skip=" ${SKIP:-} "
grep -o '^    {"[^"]*",' tests/realterm/terminal_key_table.cpp | cut -d'"' -f2 | while read -r key; do
  [[ $skip == *" $key "* ]] && continue
  before=$(stat -c %s "$log")
  xdotool key --clearmodifiers "$key" x y
  for _ in $(seq 100); do
    [ "$(stat -c %s "$log")" -gt "$before" ] && [ "$(tail -c2 "$log")" = xy ] && break
    sleep 0.02
  done
  bytes=$(tail -c +$((before + 1)) "$log" | head -c -2 | od -An -c | tr -s ' ' | sed 's/^ //;s/ $//')
  printf '%s\t%s\n' "$key" "$bytes"
done
