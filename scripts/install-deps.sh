#!/usr/bin/env bash
# Installs what building, running and testing need on a Debian machine.
# Only the packages that are missing are installed; a machine that has them all is left alone.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libncurses-dev            # terminfo key strings; ncurses is also the benchmark's yardstick
  libpulse-dev              # the speaker's sound-server output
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
  lintian man-db            # checking the Debian package and its manual page
  xvfb xdotool imagemagick  # the real-terminal tests: a virtual X server, real key events, screenshots
  xterm rxvt-unicode kitty xfce4-terminal stterm  # the terminals that the real-terminal tests run the program in
  tmux screen dvtm mosh     # the layers that the layer matrix runs the program through
  libgl1-mesa-dri fonts-dejavu-core  # kitty draws with OpenGL: Mesa's software renderer; a monospace font
)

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
