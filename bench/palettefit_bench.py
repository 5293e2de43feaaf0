#!/usr/bin/python3
"""Compares palettefit with the quantizers users reach for, on a corpus the
project builds itself (the built-in palette's corpus: photographs from
Debian's mate-backgrounds and lomiri-wallpapers packages, gimp-data's
patterns, and textures drawn by the design tool's code).

    palettefit_bench.py PALETTEFIT PIXDEX DESIGN_TOOL [WORK_DIR]

(DESIGN_TOOL is tools/palette/design-builtin-palette.py, whose corpus this
is.)

Each tool makes one palette of 255 colours for all the pictures together,
from the same pixels: palettefit from the pictures as TGA files, the others
from one mosaic of every picture's pixels, one after another in rows of
1024 (the last row made up with the first pixels again). Every picture is
then indexed by pixdex with that palette.lmp and drawn back, and compared
with its original: the mean and the worst PSNR over the pictures, and the
time each tool took (one run; for palettefit, ImageMagick and pngquant the
whole process, reading its input and writing its output; for Pillow the
quantize call on the mosaic in memory). palettefit's peak memory is its
maximum resident set, measured from a small process that starts it.

    apt-get install python3-numpy python3-pil imagemagick pngquant \\
        gimp-data mate-backgrounds lomiri-wallpapers-16.04 \\
        lomiri-wallpapers-20.04
"""
import os
import runpy
import shutil
import subprocess
import sys
import tempfile
import time
import types

import numpy as np
from PIL import Image, features

MOSAIC_WIDTH = 1024


def load_design_tool(path):
    # The tool's file name is no module name, so it is run for its
    # definitions rather than imported.
    return types.SimpleNamespace(**runpy.run_path(path, run_name="design"))


# Started in a fresh interpreter, so that the peak resident set of the
# child it forks is the program's and not the benchmark's own.
TIMER = """
import os, subprocess, sys, time
start = time.monotonic()
process = subprocess.Popen(sys.argv[1:], stdout=subprocess.PIPE)
out = process.stdout.read()
_, status, usage = os.wait4(process.pid, 0)
seconds = time.monotonic() - start
sys.stdout.write(f"{os.waitstatus_to_exitcode(status)} {seconds} {usage.ru_maxrss}\\n")
sys.stdout.write(out.decode())
"""


def run_timed(command, cwd):
    """Runs the command; its wall time in seconds, peak resident set in KiB
    and standard output."""
    timer = subprocess.run([sys.executable, "-c", TIMER] + command, cwd=cwd,
                           capture_output=True, text=True, check=True)
    first, _, out = timer.stdout.partition("\n")
    status, seconds, rss = first.split()
    if int(status) != 0:
        sys.exit(f"{command[0]} failed ({status}):\n{out}{timer.stderr}")
    return float(seconds), int(rss), out


def palette_entries(colours):
    """255 colours as a 768-byte palette file; entry 255 and any entry a
    tool left unused filled with entry 0, which pixdex then never needs."""
    colours = [tuple(int(v) for v in c) for c in colours][:255]
    while len(colours) < 256:
        colours.append(colours[0])
    return bytes(v for c in colours for v in c)


def colours_of_indexed(path):
    image = Image.open(path)
    if image.mode == "P":
        used = sorted({index for _, index in image.getcolors(256)})
        palette = image.getpalette()
        return [tuple(palette[3 * i:3 * i + 3]) for i in used]
    return [colour for _, colour in image.convert("RGB").getcolors(256)]


def pixdex_psnr(pixdex, work, names, originals, palette_file):
    """PSNR of every picture indexed by pixdex with the palette file (None:
    the built-in palette, builtin-palette.lmp of pixdex's build tree) and
    drawn back with it."""
    target = os.path.join(work, "palette.lmp")
    if os.path.exists(target):
        os.remove(target)
    if palette_file is not None:
        with open(target, "wb") as out:
            out.write(palette_file)
    figures = []
    for name, picture in zip(names, originals):
        subprocess.run([pixdex, name + ".tga"], cwd=work, check=True,
                       stdout=subprocess.DEVNULL)
        with open(os.path.join(work, name + ".lmp"), "rb") as lmp:
            data = lmp.read()
        os.remove(os.path.join(work, name + ".lmp"))
        width = int.from_bytes(data[0:4], "little")
        height = int.from_bytes(data[4:8], "little")
        indexes = np.frombuffer(data, np.uint8, width * height, 8)
        figures.append((indexes.reshape(height, width), picture))
    if palette_file is None:
        builtin_path = os.path.join(os.path.dirname(os.path.dirname(pixdex)),
                                    "builtin-palette.lmp")
        with open(builtin_path, "rb") as builtin:
            palette_file = builtin.read(768)
    table = np.frombuffer(palette_file, np.uint8).reshape(256, 3)
    psnrs = []
    for indexes, picture in figures:
        drawn = table[indexes].astype(np.int64)
        error = np.mean((drawn - picture.astype(np.int64)) ** 2)
        psnrs.append(99.0 if error == 0 else 10 * np.log10(255 ** 2 / error))
    return psnrs


def main():
    palettefit, pixdex, design_tool = (os.path.abspath(a) for a in sys.argv[1:4])
    work = sys.argv[4] if len(sys.argv) > 4 else tempfile.mkdtemp()
    try:
        compare(palettefit, pixdex, design_tool, work)
    finally:
        if len(sys.argv) <= 4:
            shutil.rmtree(work)


def compare(palettefit, pixdex, design_tool, work):
    os.makedirs(work, exist_ok=True)
    design = load_design_tool(design_tool)
    pictures = design.corpus()
    names = [f"p{i:03d}" for i in range(len(pictures))]
    originals = [picture for _, picture in pictures]
    pixels = sum(p.shape[0] * p.shape[1] for p in originals)
    for name, picture in zip(names, originals):
        with open(os.path.join(work, name + ".tga"), "wb") as out:
            out.write(design.tga_bytes(picture))
    flat = np.concatenate([p.reshape(-1, 3) for p in originals])
    rows = -(-len(flat) // MOSAIC_WIDTH)
    padded = np.concatenate([flat, flat[:rows * MOSAIC_WIDTH - len(flat)]])
    mosaic = Image.fromarray(padded.reshape(rows, MOSAIC_WIDTH, 3))
    mosaic.save(os.path.join(work, "mosaic.png"))
    mosaic.save(os.path.join(work, "mosaic.ppm"))
    print(f"{len(pictures)} pictures, {pixels} pixels; processor: "
          f"{processor()}, {os.cpu_count()} processors; load average at the "
          f"start {os.getloadavg()[0]:.1f}")

    rows_out = []
    rows_out.append(("built-in", pixdex_psnr(pixdex, work, names, originals,
                                             None), None, None))

    fit_dir = os.path.join(work, "fit")
    os.makedirs(fit_dir, exist_ok=True)
    seconds, rss, transcript = run_timed(
        [palettefit] + [os.path.join(work, n + ".tga") for n in names],
        fit_dir)
    with open(os.path.join(fit_dir, "palette.lmp"), "rb") as fitted:
        fitted_palette = fitted.read()
    rows_out.append(("palettefit", pixdex_psnr(pixdex, work, names, originals,
                                               fitted_palette), seconds, rss))
    print(transcript.strip().split("\n")[-1])

    methods = [("Pillow median cut", Image.Quantize.MEDIANCUT),
               ("Pillow fast octree", Image.Quantize.FASTOCTREE)]
    if features.check("libimagequant"):
        methods.append(("Pillow libimagequant", Image.Quantize.LIBIMAGEQUANT))
    for label, method in methods:
        start = time.monotonic()
        quantized = mosaic.quantize(colors=255, method=method,
                                    dither=Image.Dither.NONE)
        seconds = time.monotonic() - start
        colours = np.array(quantized.getpalette()[:765]).reshape(255, 3)
        used = np.unique(np.asarray(quantized))
        rows_out.append((label, pixdex_psnr(
            pixdex, work, names, originals,
            palette_entries(colours[used[used < 255]])), seconds, None))

    seconds, _, _ = run_timed(["convert", "mosaic.ppm", "-dither", "None",
                               "-colors", "255", "magick.png"], work)
    rows_out.append(("ImageMagick -colors 255 -dither None", pixdex_psnr(
        pixdex, work, names, originals,
        palette_entries(colours_of_indexed(os.path.join(work, "magick.png")))),
        seconds, None))

    if shutil.which("pngquant"):
        seconds, _, _ = run_timed(["pngquant", "--speed", "1", "--nofs",
                                   "--force", "-o", "pngquant.png", "255",
                                   "mosaic.png"], work)
        rows_out.append(("pngquant --speed 1 --nofs 255", pixdex_psnr(
            pixdex, work, names, originals,
            palette_entries(colours_of_indexed(
                os.path.join(work, "pngquant.png")))), seconds, None))

    print(f"load average at the end {os.getloadavg()[0]:.1f}")
    print()
    print("| palette | mean PSNR (dB) | worst picture (dB) | time to make it |")
    print("|---|---|---|---|")
    for label, psnrs, seconds, rss in rows_out:
        time_text = "—" if seconds is None else f"{seconds:.2f} s"
        if rss is not None:
            time_text += f" (peak memory {rss / 1024:.0f} MiB)"
        print(f"| {label} | {np.mean(psnrs):.2f} | {min(psnrs):.2f} | "
              f"{time_text} |")


def processor():
    try:
        with open("/proc/cpuinfo") as info:
            for line in info:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return "unknown"


if __name__ == "__main__":
    main()
