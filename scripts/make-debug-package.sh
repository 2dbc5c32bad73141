#!/usr/bin/env bash
# Usage: make-debug-package.sh PROGRAM PACKAGE
# Builds PACKAGE's -dbgsym package beside it, as Debian's tools lay one out: the debug
# information of PROGRAM (the unstripped build of the program that PACKAGE holds stripped) in
# /usr/lib/debug/.build-id/XX/YYYY.debug, where gdb finds it by the program's build ID. Its time
# stamps are SOURCE_DATE_EPOCH, so the same build gives the same bytes. Prints its path.
set -euo pipefail
program=$1 package=$2
field() { dpkg-deb -f "$package" "$1"; }
name=$(field Package) version=$(field Version) architecture=$(field Architecture)
build_id=$(readelf -n "$program" | sed -n 's/^ *Build ID: *\([0-9a-f]*\)$/\1/p')
[ -n "$build_id" ] || { echo "$program has no build ID" >&2; exit 1; }

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
debug_dir=$root/usr/lib/debug/.build-id/${build_id:0:2}
mkdir -p "$debug_dir" "$root/DEBIAN" "$root/usr/share/doc"
chmod 0755 "$root"
objcopy --only-keep-debug --compress-debug-sections "$program" "$debug_dir/${build_id:2}.debug"
chmod 0644 "$debug_dir/${build_id:2}.debug"
ln -s "$name" "$root/usr/share/doc/$name-dbgsym"
cat >"$root/DEBIAN/control" <<CONTROL
Package: $name-dbgsym
Version: $version
Architecture: $architecture
Maintainer: $(field Maintainer)
Installed-Size: $(du -sk --exclude=DEBIAN "$root" | cut -f1)
Depends: $name (= $version)
Section: debug
Priority: optional
Auto-Built-Package: debug-symbols
Build-Ids: $build_id
Description: debug symbols for $name
CONTROL
(cd "$root" && find usr -type f -exec md5sum {} + >DEBIAN/md5sums)
find "$root" -exec touch -h -d "@${SOURCE_DATE_EPOCH:-0}" {} +
chmod -R go-w "$root"
debug_package=$(dirname "$package")/${name}-dbgsym_${version}_${architecture}.ddeb
dpkg-deb --root-owner-group -Zxz --build "$root" "$debug_package" >/dev/null
echo "$debug_package"
