#!/usr/bin/python3
"""Indexes a picture to a palette file with Pillow, for the whole-process
benchmark: the job pixdex does, done by Image.quantize without dithering.

    pillow_quantize.py picture.tga palette.lmp indexes.raw

Writes one palette index a pixel, top row first, with no header, and syncs
the file. Pillow searches its own way and is not exact: some of its pixels
are not given their nearest colour (the benchmark counts them). Entry 255 of
the palette, which pixdex never chooses, is replaced by entry 0 so that
Pillow cannot choose a colour pixdex has no entry for.
"""
import os
import sys

from PIL import Image


def main():
    picture_path, palette_path, output_path = sys.argv[1:4]
    with open(palette_path, "rb") as palette_file:
        entries = palette_file.read(768)
    palette = Image.new("P", (1, 1))
    palette.putpalette(entries[:765] + entries[:3])
    picture = Image.open(picture_path).convert("RGB")
    indexed = picture.quantize(palette=palette, dither=Image.Dither.NONE)
    with open(output_path, "wb") as output:
        output.write(indexed.tobytes())
        output.flush()
        os.fsync(output.fileno())


if __name__ == "__main__":
    main()
