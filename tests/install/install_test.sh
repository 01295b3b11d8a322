#!/usr/bin/env bash
# install_test.sh BUILD_DIR FOLDER: installs the build into a prefix inside
# FOLDER (made afresh; the prefix has a blank in its path, as a user's may)
# and checks the tree: only programs named fusebrat* in bin/, so that
# nothing shadows a system command (git commit still starts the system's
# editor); the manual pages and every file they name; the desktop entry,
# valid and starting the game through a desktop's launcher (gio) with the
# prefix's bin/ off PATH; and the game starting from the tree and finding
# its data. Exit 77 (skipped) when desktop-file-validate or gio is
# missing, except with CI set; ./dev test installs them.
set -u
build=$1
folder=$2
prefix="$folder/fuse brat"
fail() { echo "install test: $*" >&2; exit 1; }

for tool in desktop-file-validate gio git; do
  if ! command -v "$tool" >/dev/null; then
    [ -n "${CI:-}" ] && fail "$tool not installed (./dev test installs it)"
    echo "install test skipped: $tool not installed (./dev test installs it)"
    exit 77
  fi
done
rm -rf "$folder"
mkdir -p "$folder"
cmake --install "$build" --prefix "$prefix" >"$folder/install.log" 2>&1 ||
  { cat "$folder/install.log" >&2; fail "cmake --install failed"; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# ---- bin/: fusebrat and nothing else --------------------------------------
for f in bin/fusebrat-game bin/fusebrat-game-nodark bin/fusebrat-game-standard bin/fusebrat-editor; do
  [ -x "$prefix/$f" ] || fail "$f is missing from the installed tree or not executable"
done
# The window backend the programs load when they open a window.
compgen -G "$prefix/lib*/fusebrat/libfusebrat-window.so" >/dev/null ||
  fail "the window module libfusebrat-window.so is not installed in lib/fusebrat/"
for f in "$prefix"/bin/*; do
  case $(basename "$f") in
    fusebrat|fusebrat-*) ;;
    *) fail "bin/$(basename "$f") is installed: every program's name starts with fusebrat" ;;
  esac
done

# With the prefix first on PATH and no editor named anywhere, git starts the
# editor it finds as "editor": never ours. A stand-in for the system's
# editor after the prefix on PATH writes the message and says it ran.
mkdir -p "$work/system" "$work/repo"
printf '#!/bin/sh\necho "a message from the system'"'"'s editor" >"$1"\ntouch "%s"\n' "$work/system-editor-ran" \
  >"$work/system/editor"
chmod +x "$work/system/editor"
(
  cd "$work/repo" || exit 1
  unset EDITOR VISUAL GIT_EDITOR
  export HOME="$work" GIT_CONFIG_NOSYSTEM=1 GIT_AUTHOR_NAME=t GIT_AUTHOR_EMAIL=t@localhost \
    GIT_COMMITTER_NAME=t GIT_COMMITTER_EMAIL=t@localhost
  export PATH="$prefix/bin:$work/system:/usr/bin:/bin"
  git init -q . && echo x >file && git add file &&
    [ "$(git var GIT_EDITOR)" = editor ] && [ "$(command -v editor)" = "$work/system/editor" ] &&
    timeout 20 git commit -q </dev/null >"$work/git.out" 2>&1
) || { cat "$work/git.out" >&2 2>/dev/null; fail "git commit did not run the system's editor"; }
[ -e "$work/system-editor-ran" ] || fail "git commit did not start the system's editor"
git -C "$work/repo" log -1 --format=%s | grep -qx "a message from the system's editor" ||
  fail "the commit does not have the message the system's editor wrote"
if [ -x /usr/bin/editor ]; then
  [ "$(PATH="$prefix/bin:/usr/bin:/bin" command -v editor)" = /usr/bin/editor ] ||
    fail "with the prefix first on PATH, editor is not /usr/bin/editor"
fi

# ---- share/ ----------------------------------------------------------------
for f in share/applications/fusebrat.desktop share/icons/hicolor/64x64/apps/fusebrat.png \
         share/icons/hicolor/128x128/apps/fusebrat.png share/fusebrat/tiles1.pcx share/fusebrat/toons.pcx \
         share/fusebrat/fusebrat.htc share/fusebrat/dizadoze.pcx share/fusebrat/fusebrat.snd \
         share/fusebrat/maps/classic.map share/doc/fusebrat/README.md \
         share/man/man6/fusebrat-game.6 share/man/man6/fusebrat-game-nodark.6 \
         share/man/man6/fusebrat-game-standard.6 share/man/man6/fusebrat-editor.6 \
         share/man/man6/fusebrat.6 share/doc/fusebrat/match.md; do
  [ -e "$prefix/$f" ] || fail "$f is missing from the installed tree"
done
[ -e "$prefix/share/man/man6/game.6" ] && fail "the old manual page game.6 is installed"
# The icon: a 64 x 64 PNG (its header's size fields).
[ "$(od -An -tx1 -j16 -N8 "$prefix/share/icons/hicolor/64x64/apps/fusebrat.png" | tr -d ' \n')" = 0000004000000040 ] ||
  fail "the 64 x 64 icon is not 64 x 64"

# The manual pages read, and every file under the prefix they name is there.
for page in "$prefix"/share/man/man6/*.6; do
  if command -v man >/dev/null; then
    (cd "$prefix/share/man" && man -l "$page" 2>/dev/null) | grep -q 'Fuse-Brat' ||
      fail "man cannot read $(basename "$page")"
  fi
  grep -o 'share/[A-Za-z0-9_./-]*' "$page" | sed 's/[.]$//' | sort -u | while read -r named; do
    [ -e "$prefix/$named" ] || { echo "$(basename "$page") names $named, which is not installed" >&2; exit 1; }
  done || fail "a manual page names a file that is not installed"
done

# ---- the desktop entry -----------------------------------------------------
entry="$prefix/share/applications/fusebrat.desktop"
desktop-file-validate "$entry" || fail "desktop-file-validate refused the entry"
grep -qx 'StartupWMClass=fusebrat' "$entry" || fail "the entry does not name the window class"
grep -q '^Exec=".*/fuse brat/bin/fusebrat[-a-z]*"$' "$entry" || fail "the entry's Exec is not the installed program: $(grep ^Exec= "$entry")"

# A desktop's launcher starts the entry with the prefix's bin/ off PATH; the
# program opens its title menu (Escape goes to Quit, Escape again quits) and
# ends with its statistics.
printf '20 tap Enter\n100 down Escape\n110 up Escape\n140 tap Escape\n' >"$work/keys.txt"
printf '20 tap Escape\n40 tap Escape\n' >"$work/menukeys.txt"
(cd "$work" && env -u FUSEBRAT_DATA PATH=/usr/bin:/bin FUSEBRAT_DISPLAY=headless FUSEBRAT_SETTINGS=/dev/null \
   FUSEBRAT_KEYS="$work/menukeys.txt" FUSEBRAT_MAX_FRAMES=5000 gio launch "$entry" >"$work/launched.out" 2>&1) ||
  { cat "$work/launched.out" >&2; fail "gio could not launch the entry"; }
for _ in $(seq 200); do
  grep -q 'Total number of frames' "$work/launched.out" && break
  sleep 0.1
done
grep -q 'readTilesGraphics(): OK' "$work/launched.out" || { cat "$work/launched.out" >&2; fail "the launched game did not find its sheets"; }
grep -q 'Total number of frames' "$work/launched.out" || fail "the launched game did not reach its statistics"

# The installed game, started from elsewhere with no data folder named, plays
# a short game headless and ends with its statistics and exit code 0.
(cd "$work" && env -u FUSEBRAT_DATA FUSEBRAT_DISPLAY=headless FUSEBRAT_SETTINGS=/dev/null \
   FUSEBRAT_KEYS="$work/keys.txt" FUSEBRAT_MAX_FRAMES=5000 "$prefix/bin/fusebrat-game" >"$work/out" 2>"$work/err")
code=$?
[ $code -eq 0 ] || { cat "$work/out" "$work/err" >&2; fail "the installed game ended with $code"; }
grep -q 'readTilesGraphics(): OK' "$work/out" || fail "the installed game did not find its sheets"
grep -q 'Total number of frames' "$work/out" || fail "the installed game did not reach its statistics"
echo "install test: the tree in $prefix is complete, and the game starts from it and from its desktop entry"
