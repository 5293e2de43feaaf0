#!/usr/bin/env python3
"""Draws a palette's chart as a PNG picture, for the documentation.

The chart itself comes from a real run of swatchdraw: the palette is drawn
as output.tga in a scratch directory, and this script only scales that
16 x 16 TGA up, each pixel (each palette entry) becoming a square block.

    tools/palette/draw-chart-png.py [--swatchdraw PROGRAM] [--palette FILE]
                            [--block PIXELS] OUTPUT.png

Without --palette the palette built into pixdex is drawn: its 256 colours
are taken from the table in palettes/builtin_palette.cpp and written as a
768-byte palette file first. The chart in docs/builtin-palette.md is made with

    tools/palette/draw-chart-png.py --swatchdraw build/swatchdraw/swatchdraw \\
        docs/builtin-palette.png

Only Python's standard library is used.
"""

import argparse
import os
import re
import struct
import subprocess
import sys
import tempfile
import zlib

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
BUILTIN_SOURCE = os.path.join(ROOT, "palettes", "builtin_palette.cpp")
SIDE = 16  # the chart is 16 x 16 entries


def builtin_palette_bytes(source_path):
    """The 768 bytes of the built-in palette, from its table of 0xRRGGBB."""
    with open(source_path, encoding="utf-8") as source:
        text = source.read()
    start = text.index("kBuiltinPaletteTable = {")
    end = text.index("};", start)
    values = re.findall(r"0x([0-9A-Fa-f]{6})\b", text[start:end])
    if len(values) != SIDE * SIDE:
        sys.exit(f"{source_path}: found {len(values)} colours, not 256")
    return b"".join(bytes.fromhex(value) for value in values)


def run_swatchdraw(swatchdraw, palette):
    """Runs swatchdraw on the palette bytes and returns its output.tga."""
    with tempfile.TemporaryDirectory() as scratch:
        with open(os.path.join(scratch, "chart.lmp"), "wb") as palette_file:
            palette_file.write(palette)
        run = subprocess.run([swatchdraw, "chart.lmp"], cwd=scratch,
                             capture_output=True, text=True)
        if run.returncode != 0:
            sys.exit(f"{swatchdraw} failed:\n{run.stdout}{run.stderr}")
        with open(os.path.join(scratch, "output.tga"), "rb") as chart:
            return chart.read()


def tga_rows(tga):
    """The rows of a 24-bit uncompressed TGA, top row first, as lists of
    (red, green, blue)."""
    (id_length, color_map_type, image_type, _, map_length, map_entry_bits,
     _, _, width, height, depth, descriptor) = struct.unpack(
         "<BBBHHBHHHHBB", tga[:18])
    if image_type != 2 or depth != 24:
        sys.exit("the chart is not an uncompressed 24-bit TGA")
    offset = 18 + id_length
    if color_map_type == 1:
        offset += map_length * ((map_entry_bits + 7) // 8)
    rows = []
    for stored in range(height):
        start = offset + 3 * width * stored
        row = [(tga[i + 2], tga[i + 1], tga[i])
               for i in range(start, start + 3 * width, 3)]
        if descriptor & 0x10:
            row.reverse()
        rows.append(row)
    if not descriptor & 0x20:
        rows.reverse()
    return rows


def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(
        ">I", zlib.crc32(body) & 0xFFFFFFFF)


def png_bytes(rows, block):
    """An 8-bit RGB PNG of the rows, each pixel a block x block square."""
    width = len(rows[0]) * block
    height = len(rows) * block
    scanlines = bytearray()
    for row in rows:
        line = b"\x00" + b"".join(bytes(pixel) * block for pixel in row)
        scanlines += line * block
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) +
            png_chunk(b"IDAT", zlib.compress(bytes(scanlines), 9)) +
            png_chunk(b"IEND", b""))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("output", help="the PNG file to write")
    parser.add_argument("--swatchdraw",
                        default=os.path.join(ROOT, "build", "swatchdraw",
                                             "swatchdraw"),
                        help="the swatchdraw program to run")
    parser.add_argument("--palette",
                        help="a palette file (default: pixdex's built-in "
                             "palette)")
    parser.add_argument("--block", type=int, default=24,
                        help="side of each entry's square in pixels")
    args = parser.parse_args()

    if args.palette:
        with open(args.palette, "rb") as palette_file:
            palette = palette_file.read()
    else:
        palette = builtin_palette_bytes(BUILTIN_SOURCE)
    rows = tga_rows(run_swatchdraw(os.path.abspath(args.swatchdraw), palette))
    with open(args.output, "wb") as output:
        output.write(png_bytes(rows, args.block))


if __name__ == "__main__":
    main()
