#!/bin/sh
# Shows the suite at work on the sample files, in a scratch directory:
#   1. pixdex indexes brick.tga against the built-in palette;
#   2. swatchdraw draws warm.lmp as the chart output.tga;
#   3. swatchgrab turns the chart back into palette.lmp (the same 768 bytes);
#   4. pixdex indexes brick.tga again, now against that palette.lmp.
set -eu

build_dir=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
case $build_dir in
  /*) ;;
  *) build_dir=$root/$build_dir ;;
esac
scratch=$(mktemp -d "${TMPDIR:-/tmp}/pixdex-demo.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

cp "$root/demo/brick.tga" "$root/demo/warm.lmp" "$scratch/"
cd "$scratch"

step() { printf '\n$ %s\n' "$*"; }
dump() { od -A d -t u1 -w24 "$1"; }

step pixdex brick.tga
"$build_dir/pixdex/pixdex" brick.tga
step od brick.lmp
dump brick.lmp

step swatchdraw warm.lmp
"$build_dir/swatchdraw/swatchdraw" warm.lmp
step swatchgrab output.tga
"$build_dir/swatchgrab/swatchgrab" output.tga
printf '\n'
if cmp -s palette.lmp warm.lmp; then
  echo "palette.lmp holds the same 768 bytes as warm.lmp."
else
  echo "palette.lmp differs from warm.lmp!"
  exit 1
fi

step pixdex brick.tga
"$build_dir/pixdex/pixdex" brick.tga
step od brick.lmp
dump brick.lmp
