#!/bin/sh
# Compares two builds of the Debian packages made by tools/deb/build-deb.sh:
#
#   tools/deb/compare-deb-builds.sh DIR_A DIR_B
#
# Every .deb in DIR_A must have a byte-identical twin in DIR_B, and so must
# every file that the packages hold. The .buildinfo files record the build's
# date and environment, so they (and the .changes, which hold their
# checksums) are expected to differ and are not compared.
set -eu

if [ $# -ne 2 ]; then
  echo "usage: $0 DIR_A DIR_B" >&2
  exit 2
fi
a=$1
b=$2
status=0
found=0
scratch=$(mktemp -d "${TMPDIR:-/tmp}/deb-compare.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

for deb_a in "$a"/*.deb; do
  [ -f "$deb_a" ] || continue
  found=1
  name=$(basename "$deb_a")
  deb_b=$b/$name
  if [ ! -f "$deb_b" ]; then
    echo "$name: missing from $b"
    status=1
    continue
  fi
  rm -rf "$scratch/a" "$scratch/b"
  dpkg-deb -x "$deb_a" "$scratch/a"
  dpkg-deb -x "$deb_b" "$scratch/b"
  if ! diff -r --no-dereference "$scratch/a" "$scratch/b" >"$scratch/diff" 2>&1; then
    echo "$name: the files inside differ:"
    cat "$scratch/diff"
    status=1
  fi
  if cmp -s "$deb_a" "$deb_b"; then
    echo "$name: identical ($(wc -c <"$deb_a") bytes)"
  else
    echo "$name: the packages differ"
    status=1
  fi
done

if [ "$found" -eq 0 ]; then
  echo "$0: no .deb in $a" >&2
  exit 2
fi
exit $status
