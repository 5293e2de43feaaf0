#!/bin/sh
# Installs the Debian package, checks what a user gets, and removes it:
#
#   tools/deb/check-deb-install.sh PACKAGE.deb NATIVE_BUILD_DIR
#
# Every program the package puts in /usr/bin must be the one found on PATH
# and have a manual page that `man -w` finds; pixdex run from PATH on the
# sample picture must print the same lines and write the same bytes as the
# build tree's pixdex. After `dpkg -r` none of the package's files may be
# left. Needs root (dpkg).
set -eu

if [ $# -ne 2 ]; then
  echo "usage: $0 PACKAGE.deb NATIVE_BUILD_DIR" >&2
  exit 2
fi
root=$(cd "$(dirname "$0")/../.." && pwd)
deb=$1
build=$(cd "$2" && pwd)
package=$(dpkg-deb -f "$deb" Package)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/deb-install.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
status=0
fail() { echo "FAILED: $*"; status=1; }

dpkg -i "$deb"
dpkg -L "$package" | LC_ALL=C sort >"$scratch/files"

programs=$(sed -n 's|^/usr/bin/||p' "$scratch/files")
[ -n "$programs" ] || fail "the package holds no programs"
for program in $programs; do
  found=$(command -v "$program" || true)
  [ "$found" = "/usr/bin/$program" ] ||
    fail "$program on PATH is '$found', not /usr/bin/$program"
  if page=$(man -w "$program" 2>/dev/null); then
    echo "$program: $found, manual page $page"
  else
    fail "man -w $program finds no manual page"
  fi
done

mkdir "$scratch/installed" "$scratch/built"
cp "$root/demo/brick.tga" "$scratch/installed/"
cp "$root/demo/brick.tga" "$scratch/built/"
(cd "$scratch/installed" && pixdex brick.tga >transcript) ||
  fail "pixdex from PATH failed"
(cd "$scratch/built" && "$build/pixdex/pixdex" brick.tga >transcript) ||
  fail "the build tree's pixdex failed"
if cmp "$scratch/installed/brick.lmp" "$scratch/built/brick.lmp" &&
  cmp "$scratch/installed/transcript" "$scratch/built/transcript"; then
  echo "pixdex from PATH: the same lines and the same $(wc -c <"$scratch/built/brick.lmp") bytes of brick.lmp as $build/pixdex/pixdex"
else
  fail "pixdex from PATH differs from the build tree's"
fi

dpkg -r "$package"
while read -r file; do
  if [ -f "$file" ] || [ -L "$file" ]; then
    fail "$file is still there after dpkg -r"
  fi
done <"$scratch/files"
if dpkg -s "$package" 2>/dev/null | grep -q '^Status: install'; then
  fail "dpkg still lists $package as installed"
fi
[ "$status" -eq 0 ] && echo "$package: installed, checked and removed cleanly"
exit $status
