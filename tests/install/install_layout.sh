#!/bin/sh
# install_layout.sh CMAKE BUILD_DIR PREFIX: installs the build into PREFIX and checks the layout.
set -eu
cmake=$1 build=$2 prefix=$3
rm -rf "$prefix"
"$cmake" --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "FAIL: $*"; exit 1; }
for f in bin/zorvane share/zorvane/scenes/manifest.json share/zorvane/fonts \
         share/applications/zorvane.desktop share/icons/hicolor/256x256/apps/zorvane.png; do
  [ -e "$prefix/$f" ] || fail "$f was not installed"
done
[ -x "$prefix/bin/zorvane" ] || fail "bin/zorvane is not executable"

# The menu entry starts the installed game by name and shows the installed icon.
entry="$prefix/share/applications/zorvane.desktop"
grep -qx 'Exec=zorvane' "$entry" || fail "the menu entry does not run zorvane"
grep -qx 'Icon=zorvane' "$entry" || fail "the menu entry does not name the icon"
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$entry"; fi
# A 256x256 PNG: the signature, then IHDR's width and height.
sig=$(od -An -tx1 -N24 "$prefix/share/icons/hicolor/256x256/apps/zorvane.png" | tr -d ' \n')
case "$sig" in
  89504e470d0a1a0a0000000d494844520000010000000100) ;;
  *) fail "the icon is not a 256x256 PNG ($sig)" ;;
esac

# Run from elsewhere, with no content named, the installed game reads its installed content.
out=$(cd / && env -u ZORVANE_CONTENT "$prefix/bin/zorvane" --validate) || fail "$out"
case "$out" in
  *"in $prefix/bin/../share/zorvane: 0 problems"*|*"in $prefix/share/zorvane: 0 problems"*) ;;
  *) fail "the installed game did not check its installed content: $out" ;;
esac
echo "installed into $prefix"
