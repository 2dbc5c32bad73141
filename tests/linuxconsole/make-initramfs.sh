#!/usr/bin/env bash
# Builds the initramfs in which the Linux console test boots: busybox, the programs given and the
# shared libraries that they load (with the loader), the terminfo entry of the console, the UTF-8
# locale, and an init that runs the programs one after the other on the first virtual console.
# When the last has ended, init writes its exit code to the serial line and powers off.
#
#   make-initramfs.sh OUTPUT PROGRAM [ARGUMENT...] [-- PROGRAM [ARGUMENT...]]...
set -euo pipefail

[ $# -ge 2 ] || { echo "usage: $0 OUTPUT PROGRAM [ARGUMENT...] [-- PROGRAM [ARGUMENT...]]..." >&2; exit 2; }
output=$1
shift

busybox=$(command -v busybox) || { echo "$0: busybox is not installed (busybox-static)" >&2; exit 1; }
! ldd "$busybox" > /dev/null 2>&1 || { echo "$0: $busybox is not the static busybox (busybox-static)" >&2; exit 1; }

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root"/{bin,dev,proc,sys,tmp,root,usr/lib/locale,lib/terminfo/l}
cp "$busybox" "$root/bin/busybox"

# A file and everything that ldd says it loads, each at its own path inside the root.
copy_with_libraries() {
  local file=$1
  local target=$root/bin/$(basename "$file")
  cp "$file" "$target"
  local library
  for library in $(ldd "$file" | awk '/=> \// { print $3 } /^\t\// { print $1 }'); do
    mkdir -p "$root$(dirname "$library")"
    cp -L "$library" "$root$library"
  done
}

# The command lines, separated by "--", become the lines of the script that init runs.
commands=()
line=""
for argument in "$@"; do
  if [ "$argument" = "--" ]; then
    commands+=("$line")
    line=""
    continue
  fi
  if [ -z "$line" ]; then
    [ -x "$argument" ] || { echo "$0: $argument is not a program" >&2; exit 1; }
    copy_with_libraries "$argument"
    line="/bin/$(basename "$argument")"
  else
    line+=" $(printf '%q' "$argument")"
  fi
done
commands+=("$line")

cp -L "$(find /lib/terminfo /usr/share/terminfo -path '*/l/linux' -print -quit)" "$root/lib/terminfo/l/linux"
cp -a /usr/lib/locale/C.utf8 "$root/usr/lib/locale/"

{
  printf '%s\n' '#!/bin/busybox sh' \
    '/bin/busybox --install -s /bin' \
    'mount -t proc proc /proc' \
    'mount -t sysfs sysfs /sys' \
    'mount -t devtmpfs devtmpfs /dev' \
    'export PATH=/bin HOME=/root TERM=linux LC_ALL=C.UTF-8 TERMINFO=/lib/terminfo' \
    'export KALVINOR_SPEAKER=off KALVINOR_STATE=/tmp/state' \
    'echo "init: started" > /dev/ttyS0' \
    'cd /root'
  printf 'setsid -c sh -c %q < /dev/tty1 > /dev/tty1 2>&1\n' "$(IFS=';'; echo "${commands[*]}")"
  printf '%s\n' 'echo "init: exit $?" > /dev/ttyS0' 'poweroff -f'
} > "$root/init"
chmod +x "$root/init"

(cd "$root" && find . | "$busybox" cpio -o -H newc 2>/dev/null) | gzip -1 > "$output"
