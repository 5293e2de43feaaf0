#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets.

Every seed is made here from the file formats' byte layouts: pictures,
swatches and palettes of several sizes, with and without an image ID and a
colour map, in all four orientations, and a few that are cut short or of
another type. The pixel values come from a fixed pseudo-random sequence, so
the corpus is the same on every run.

    make_corpus.py DIRECTORY

makes DIRECTORY/tga_fuzzer, DIRECTORY/palette_file_fuzzer and
DIRECTORY/programs_fuzzer.
"""

import os
import struct
import sys


def pseudo_random_bytes(count, seed):
    """count bytes from a small linear congruential generator."""
    state = seed
    out = bytearray()
    for _ in range(count):
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        out.append(state >> 16 & 0xFF)
    return bytes(out)


def tga(width, height, descriptor=0, image_id=b"", color_map=None,
        image_type=2, depth=24, pixels=None, trailer=b""):
    """A TGA file: the 18 header bytes, the image ID, the colour map, the
    pixels (3 bytes each, blue, green, red) and anything after them.
    color_map is (entry bits, entry count) or None for no map."""
    map_type, map_length, map_bits = 0, 0, 0
    map_bytes = b""
    if color_map is not None:
        map_bits, map_length = color_map
        map_type = 1
        map_bytes = pseudo_random_bytes((map_bits + 7) // 8 * map_length, 7)
    if pixels is None:
        pixels = pseudo_random_bytes(3 * width * height, width * 31 + height)
    header = struct.pack("<BBBHHBHHHHBB", len(image_id), map_type, image_type,
                         0, map_length, map_bits, 0, 0, width, height, depth,
                         descriptor)
    return header + image_id + map_bytes + pixels + trailer


def palettes():
    ramp = bytes(i for i in range(256) for _ in range(3))
    mixed = pseudo_random_bytes(768, 99)
    return {
        "ramp": ramp,
        "mixed": mixed,
        "black": bytes(768),
        "white_last": bytes(765) + b"\xff\xff\xff",
        "long": mixed + pseudo_random_bytes(232, 5),
        "one_short": mixed[:767],
        "empty": b"",
    }


def pictures():
    seeds = {}
    for descriptor in (0x00, 0x10, 0x20, 0x30):
        name = "o%02x" % descriptor
        seeds["3x2_" + name] = tga(3, 2, descriptor)
        seeds["swatch_" + name] = tga(16, 16, descriptor)
        seeds["5x7_id_map24_" + name] = tga(5, 7, descriptor, b"seed",
                                            (24, 2))
    seeds["1x1"] = tga(1, 1)
    seeds["0x0"] = tga(0, 0)
    seeds["3x0"] = tga(3, 0)
    seeds["0x3"] = tga(0, 3)
    seeds["300x2"] = tga(300, 2)
    seeds["40x30"] = tga(40, 30)
    seeds["swatch_id255"] = tga(16, 16, 0, bytes(range(255)))
    seeds["swatch_map15"] = tga(16, 16, 0x20, b"", (15, 3))
    seeds["swatch_map32"] = tga(16, 16, 0, b"id", (32, 4))
    seeds["map_fields_without_map"] = (
        struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 9, 24, 0, 0, 2, 2, 24, 0)
        + pseudo_random_bytes(12, 3))
    seeds["swatch_with_footer"] = tga(16, 16, trailer=b"TRUEVISION-XFILE.\0")
    seeds["rle_swatch"] = tga(16, 16, image_type=10)
    seeds["depth32"] = tga(2, 2, depth=32)
    seeds["16x17"] = tga(16, 17)
    seeds["cut_short"] = tga(4, 4)[:40]
    seeds["header_only_big"] = tga(65535, 65535, pixels=b"")[:18] + bytes(82)
    seeds["17_bytes"] = tga(1, 1)[:17]
    return seeds


PIXDEX, SWATCHGRAB, SWATCHDRAW, PIXDRAW = 0, 1, 2, 3
# palettefit: bits 6 and 7 of the control byte both set.
PALETTEFIT = 0xC0
IN_TGA, IN_LMP, PALETTE_LMP, OUTPUT_TGA = 0, 1, 2, 3


def program_run(program, input_bytes, name=IN_TGA, palette=None,
                earlier_output=False):
    """One run of the program fuzzer: the control byte, the palette's
    length and bytes, then the input."""
    control = program | name << 2
    if palette is not None:
        control |= 0x10
    if earlier_output:
        control |= 0x20
    run = bytes([control])
    if palette is not None:
        run += struct.pack("<H", len(palette)) + palette
    return run + input_bytes


def lmp(width, height, count=None, trailer=b""):
    """An LMP picture: width and height as 32-bit numbers, then count
    indexes (width * height unless given) and anything after them."""
    if count is None:
        count = width * height
    return (struct.pack("<II", width, height)
            + pseudo_random_bytes(count, width * 7 + height) + trailer)


def lmp_pictures():
    return {
        "3x2": lmp(3, 2),
        "40x30": lmp(40, 30),
        "300x2": lmp(300, 2),
        "0x0": lmp(0, 0),
        "3x0": lmp(3, 0),
        "longer": lmp(5, 4, trailer=b"tail"),
        "one_short": lmp(5, 4, count=19),
        "7_bytes": lmp(1, 1)[:7],
        "65535x1_short": lmp(65535, 1, count=10),
        "65536x1": lmp(65536, 1, count=10),
        "1x65536": lmp(1, 65536, count=10),
    }


def program_runs(pics, pals):
    runs = {}
    for key in ("3x2_o00", "3x2_o30", "5x7_id_map24_o20", "0x0", "1x1",
                "cut_short", "header_only_big", "depth32"):
        runs["pixdex_" + key] = program_run(PIXDEX, pics[key])
        runs["pixdex_" + key + "_palette"] = program_run(
            PIXDEX, pics[key], palette=pals["mixed"], earlier_output=True)
    runs["pixdex_short_palette"] = program_run(
        PIXDEX, pics["3x2_o00"], palette=pals["one_short"])
    runs["pixdex_long_palette"] = program_run(
        PIXDEX, pics["3x2_o10"], palette=pals["long"])
    runs["pixdex_own_input"] = program_run(PIXDEX, pics["1x1"], name=IN_LMP)
    runs["pixdex_palette_as_input"] = program_run(
        PIXDEX, pics["1x1"] + bytes(768), name=PALETTE_LMP)
    runs["pixdex_output_named"] = program_run(
        PIXDEX, pics["1x1"], name=OUTPUT_TGA, palette=pals["black"])
    for key in ("swatch_o00", "swatch_o10", "swatch_o20", "swatch_o30",
                "swatch_id255", "swatch_map15", "rle_swatch", "16x17",
                "cut_short"):
        runs["swatchgrab_" + key] = program_run(
            SWATCHGRAB, pics[key], earlier_output=True)
    runs["swatchgrab_over_palette"] = program_run(
        SWATCHGRAB, pics["swatch_map32"], palette=pals["long"])
    runs["swatchgrab_own_input"] = program_run(
        SWATCHGRAB, pics["swatch_o00"], name=PALETTE_LMP)
    for key in ("ramp", "mixed", "long", "one_short", "empty"):
        runs["swatchdraw_" + key] = program_run(
            SWATCHDRAW, pals[key], name=IN_LMP, earlier_output=True)
    runs["swatchdraw_palette_lmp"] = program_run(
        SWATCHDRAW, pals["white_last"], name=PALETTE_LMP)
    runs["swatchdraw_own_input"] = program_run(
        SWATCHDRAW, pals["ramp"], name=OUTPUT_TGA)
    for key, picture in lmp_pictures().items():
        runs["pixdraw_" + key] = program_run(PIXDRAW, picture, name=IN_LMP)
        runs["pixdraw_" + key + "_palette"] = program_run(
            PIXDRAW, picture, name=IN_LMP, palette=pals["mixed"],
            earlier_output=True)
    runs["pixdraw_short_palette"] = program_run(
        PIXDRAW, lmp(3, 2), name=IN_LMP, palette=pals["one_short"])
    runs["pixdraw_palette_as_input"] = program_run(
        PIXDRAW, lmp(2, 2), name=PALETTE_LMP)
    # Inputs of at most 1024 bytes; a 16 x 16 swatch holds 256 colours.
    for key in ("3x2_o00", "swatch_o00", "swatch_o20", "0x0", "cut_short",
                "depth32"):
        runs["palettefit_" + key] = program_run(
            PALETTEFIT, pics[key], palette=pals["mixed"], earlier_output=True)
    runs["palettefit_palette_as_input"] = program_run(
        PALETTEFIT, pics["1x1"], name=PALETTE_LMP)
    return runs


def write_all(directory, seeds):
    os.makedirs(directory, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(directory, name), "wb") as f:
            f.write(data)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_corpus.py DIRECTORY")
    root = sys.argv[1]
    pics = pictures()
    pals = palettes()
    write_all(os.path.join(root, "tga_fuzzer"), pics)
    write_all(os.path.join(root, "palette_file_fuzzer"), pals)
    write_all(os.path.join(root, "programs_fuzzer"), program_runs(pics, pals))


if __name__ == "__main__":
    main()
