#!/usr/bin/env bash
# install_test.sh BUILD_DIR PREFIX: installs the build into PREFIX (made
# afresh) and checks the tree. Exit 77 (skipped) when desktop-file-validate
# is missing, except with CI set; ./dev deps installs it.
set -u
build=$1
prefix=$2
fail() { echo "install test: $*" >&2; exit 1; }

if ! command -v desktop-file-validate >/dev/null; then
  [ -n "${CI:-}" ] && fail "desktop-file-validate not installed (./dev deps installs it)"
  echo "install test skipped: desktop-file-validate not installed (./dev deps installs it)"
  exit 77
fi
rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1 || { cat "$prefix.log" >&2; fail "cmake --install failed"; }

for f in bin/game bin/game-nodark bin/game-standard share/applications/fusebrat.desktop \
         share/icons/hicolor/64x64/apps/fusebrat.png share/icons/hicolor/128x128/apps/fusebrat.png \
         share/man/man6/game.6 share/fusebrat/tiles1.pcx share/fusebrat/toons.pcx share/fusebrat/fusebrat.htc \
         share/fusebrat/maps/classic.map; do
  [ -e "$prefix/$f" ] || fail "$f is missing from the installed tree"
done
[ -x "$prefix/bin/game" ] || fail "bin/game is not executable"
[ -e "$prefix/bin/game_test" ] && fail "a test program was installed"

desktop-file-validate "$prefix/share/applications/fusebrat.desktop" || fail "desktop-file-validate refused the entry"
grep -qx 'StartupWMClass=fusebrat' "$prefix/share/applications/fusebrat.desktop" || fail "the entry does not name the window class"
grep -qx 'Exec=game' "$prefix/share/applications/fusebrat.desktop" || fail "the entry does not start the game"
# The icon: a 64 x 64 PNG (its header's size fields).
[ "$(od -An -tx1 -j16 -N8 "$prefix/share/icons/hicolor/64x64/apps/fusebrat.png" | tr -d ' \n')" = 0000004000000040 ] ||
  fail "the 64 x 64 icon is not 64 x 64"
if command -v man >/dev/null; then
  man -l "$prefix/share/man/man6/game.6" 2>/dev/null | grep -q 'bomb-laying arcade game' || fail "man cannot read game(6)"
fi

# The installed game, started from elsewhere with no data folder named, plays
# a short game headless and ends with its statistics.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '20 tap Enter\n100 down Escape\n110 up Escape\n140 tap Escape\n' >"$work/keys.txt"
(cd "$work" && env -u FUSEBRAT_DATA FUSEBRAT_DISPLAY=headless FUSEBRAT_SETTINGS=/dev/null \
   FUSEBRAT_KEYS="$work/keys.txt" FUSEBRAT_MAX_FRAMES=5000 "$prefix/bin/game" >"$work/out" 2>"$work/err")
code=$?
[ $code -eq 0 ] || { cat "$work/out" "$work/err" >&2; fail "the installed game ended with $code"; }
grep -q 'readTilesGraphics(): OK' "$work/out" || fail "the installed game did not find its sheets"
grep -q 'Total number of frames' "$work/out" || fail "the installed game did not reach its statistics"
echo "install test: the tree in $prefix is complete and the game starts from it"
