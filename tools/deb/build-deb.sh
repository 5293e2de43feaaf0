#!/bin/sh
# Builds the Debian binary package with dpkg-buildpackage:
#
#   tools/deb/build-deb.sh DIR
#
# dpkg-buildpackage writes the package beside the tree that it builds, so
# the source tree (without .git and the build trees) is copied into DIR/src
# and built there: pixdex_VERSION_ARCH.deb, its -dbgsym package, .buildinfo
# and .changes land in DIR. DIR is emptied first.
set -eu

if [ $# -ne 1 ]; then
  echo "usage: $0 DIR" >&2
  exit 2
fi
root=$(cd "$(dirname "$0")/../.." && pwd)
rm -rf "$1"
mkdir -p "$1/src"
dir=$(cd "$1" && pwd)
case $dir/ in
  "$root"/build/* | "$root"/build-*/*) ;;
  "$root"/*)
    echo "$0: $1 is inside the source tree; use a build-* directory or one outside it" >&2
    exit 2
    ;;
esac

(cd "$root" && tar -cf - --exclude=./.git --exclude=./build \
  --exclude='./build-*' .) | (cd "$dir/src" && tar -xf -)
(cd "$dir/src" && dpkg-buildpackage -b -us -uc)

arch=$(dpkg --print-architecture)
version=$(cd "$dir/src" && dpkg-parsechangelog -S Version)
echo "Built $dir/pixdex_${version}_$arch.deb"
