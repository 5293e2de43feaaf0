#!/bin/sh
# Packs the Windows programs into one zip that users unpack anywhere:
#
#   tools/windows/make-windows-zip.sh WINDOWS_BUILD_DIR ZIP
#
# Whatever the Windows build installs goes in, in one folder named after the
# zip: the programs from bin/, stripped; the manual pages from
# share/man/man1/, rendered as plain text (pixdex.txt, ...); the data files
# from share/pixdex/; then convert-folder.cmd, README.md, the docs/ pages
# and their pictures, and LICENSE.txt. A file installed anywhere else stops
# the script, so that nothing is left out unnoticed.
#
# The zip is the same byte for byte from one run to the next: the files are
# added in sorted order, with fixed modes, with the time of the last commit
# (or SOURCE_DATE_EPOCH when set), also in the programs' headers, and
# without the extra Unix fields.
set -eu

if [ $# -ne 2 ]; then
  echo "usage: $0 WINDOWS_BUILD_DIR ZIP" >&2
  exit 2
fi
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
zip_dir=$(cd "$(dirname "$2")" && pwd)
zip_path=$zip_dir/$(basename "$2")
name=$(basename "$2" .zip)

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct 2>/dev/null ||
    date -r "$root/CMakeLists.txt" +%s)
fi
# strip, too, stamps the programs' headers with this time instead of now.
export SOURCE_DATE_EPOCH

stage=$build/zip-staging
rm -rf "$stage"
mkdir -p "$stage/install" "$stage/$name"
cmake --install "$build" --prefix "$stage/install" --strip >/dev/null
installed=$stage/install
out=$stage/$name

crlf() { sed 's/$/\r/'; }

for program in "$installed"/bin/*.exe; do
  cp "$program" "$out/"
done
for page in "$installed"/share/man/man1/*.1; do
  [ -f "$page" ] || continue
  # Plain text: no bold, underline or colour escapes.
  groff -t -man -Tutf8 -P-cbou "$page" | crlf >"$out/$(basename "$page" .1).txt"
done
if [ -d "$installed/share/pixdex" ]; then
  cp "$installed"/share/pixdex/* "$out/"
fi
crlf <"$root/tools/windows/convert-folder.cmd" >"$out/convert-folder.cmd"
crlf <"$root/README.md" >"$out/README.md"
mkdir -p "$out/docs"
for page in "$root"/docs/*.md; do
  crlf <"$page" >"$out/docs/$(basename "$page")"
done
cp "$root"/docs/*.png "$out/docs/"
crlf <"$root/LICENSE" >"$out/LICENSE.txt"

unexpected=$(cd "$installed" && find . -type f ! -path './bin/*.exe' \
  ! -path './share/man/man1/*.1' ! -path './share/pixdex/*')
if [ -n "$unexpected" ]; then
  echo "$0: the Windows build installs files that the zip has no place for:" >&2
  echo "$unexpected" >&2
  exit 1
fi

find "$out" -type d -exec chmod 755 {} +
find "$out" -type f -exec chmod 644 {} +
chmod 755 "$out"/*.exe
find "$out" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +

rm -f "$zip_path"
(cd "$stage" && find "$name" -type f | LC_ALL=C sort |
  TZ=UTC zip -X -D -q "$zip_path" -@)
echo "Packed $zip_path:"
unzip -l "$zip_path"
