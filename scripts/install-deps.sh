#!/usr/bin/env bash
# Installs what the program needs on a Debian machine, in two sets:
#   scripts/install-deps.sh        what building, running, installing and packaging need
#                                  (make run, make install, make package)
#   scripts/install-deps.sh tests  that and what the tests add (make test, make check)
# Only the packages that are missing are installed; a machine that has them all is left alone.
set -euo pipefail

build_and_run=(
  build-essential cmake ninja-build pkg-config  # the compiler, dpkg-buildflags, CMake and Ninja
  libncurses-dev            # terminfo (libtinfo): the terminal's key strings and controls
  libpulse-dev              # the speaker's sound-server output (the program loads libpulse0)
  lintian                   # make package checks the package it builds
)

tests=(
  libgtest-dev libgmock-dev # unit and end-to-end tests
  libvterm-dev              # the test harness's terminal emulator
  clang libclang-rt-14-dev  # fuzz targets (libFuzzer) and sanitizers
  clang-tidy                # the naming rule (.clang-tidy) checked over the tree
  clang-format              # the format (.clang-format) checked over the tree
  pulseaudio pulseaudio-utils  # a private sound server for the speaker's end-to-end tests
  pipewire pipewire-bin pipewire-pulse wireplumber dbus-daemon dbus-session-bus-common  # and a private PipeWire beside it
  ncurses-term              # terminfo entries of the terminals whose keys the tests decode
  less vim-tiny strace      # full-screen children of the execution test's tests; system calls counted by a benchmark
  valgrind                  # the cost-per-cell benchmark counts instructions under callgrind
  man-db                    # rendering the manual page
  devscripts                # hardening-check over the packaged program
  xvfb x11-xkb-utils xdotool imagemagick  # the real-terminal tests: a virtual X server and its keyboard (xkbcomp), real key events, screenshots
  xterm rxvt-unicode kitty xfce4-terminal stterm pterm zutty mlterm  # the terminals that the real-terminal tests run the program in (pterm is PuTTY's)
  tmux screen dvtm mosh vim emacs-nox  # the layers that the layer matrix runs the program through (Vim's :terminal, Emacs' ansi-term)
  libgl1-mesa-dri fonts-dejavu-core  # kitty draws with OpenGL: Mesa's software renderer; a monospace font
  qemu-system-x86 linux-image-amd64 busybox-static  # the Linux console test: a PC emulated without KVM, the kernel it boots, its initramfs' tools
)

case "${1:-}" in
  "") packages=("${build_and_run[@]}") ;;
  tests) packages=("${build_and_run[@]}" "${tests[@]}") ;;
  *) echo "usage: $0 [tests]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "installing: ${missing[*]}" >&2
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
