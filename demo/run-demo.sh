#!/bin/sh
# Shows the suite at work on the sample files, in a scratch directory:
#   1. swatchdraw draws the built-in palette (builtin-palette.lmp, made by the
#      build) as the chart output.tga, the palette a user starts from;
#   2. swatchgrab turns the chart back into palette.lmp (the same 768 bytes);
#   3. pixdex indexes brick.tga against that palette.lmp;
#   4. pixdraw draws brick.lmp back as brick.lmp.tga, to look at the result;
#   5. the same with the warm palette of warm.lmp: swatchdraw, swatchgrab,
#      pixdex and pixdraw again.
set -eu

build_dir=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
case $build_dir in
  /*) ;;
  *) build_dir=$root/$build_dir ;;
esac
scratch=$(mktemp -d "${TMPDIR:-/tmp}/pixdex-demo.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

cp "$root/demo/brick.tga" "$root/demo/warm.lmp" "$build_dir/builtin-palette.lmp" \
  "$scratch/"
cd "$scratch"

step() { printf '\n$ %s\n' "$*"; }
dump() { od -A d -t u1 -w24 "$1"; }
# The 18 header bytes of a TGA and its first stored pixel (pixdraw stores the
# top row first: the top-left one), blue, green, red.
tga_ends() { od -A d -t u1 -w18 -N 18 "$1"; od -A d -t u1 -w3 -j 18 -N 3 "$1"; }

# Draws a palette file as a chart and grabs it back as palette.lmp.
draw_and_grab() {
  step swatchdraw "$1"
  "$build_dir/swatchdraw/swatchdraw" "$1"
  step swatchgrab output.tga
  "$build_dir/swatchgrab/swatchgrab" output.tga
  printf '\n'
  if cmp -s palette.lmp "$1"; then
    echo "palette.lmp holds the same 768 bytes as $1."
  else
    echo "palette.lmp differs from $1!"
    exit 1
  fi
}

# Indexes the sample picture against palette.lmp and draws it back.
index_and_draw() {
  step pixdex brick.tga
  "$build_dir/pixdex/pixdex" brick.tga
  step od brick.lmp
  dump brick.lmp
  step pixdraw brick.lmp
  "$build_dir/pixdraw/pixdraw" brick.lmp
  step od brick.lmp.tga "(header and first pixel)"
  tga_ends brick.lmp.tga
}

draw_and_grab builtin-palette.lmp
index_and_draw
draw_and_grab warm.lmp
index_and_draw
