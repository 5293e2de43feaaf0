#!/usr/bin/python3
"""Designs the free entries of pixdex's built-in palette by measurement.

The palette that pixdex matches against when there is no palette.lmp keeps
a few fixed entries and a fixed layout (see palettes/builtin_palette.cpp);
every other entry is chosen here to make pictures drawn back through the
palette look like their originals, measured on a corpus of photographs and
textures at most 256 x 256 pixels:

  * photographs from Debian packages: mate-backgrounds (nature/, GPL-2+),
    lomiri-wallpapers-16.04 and lomiri-wallpapers-20.04 (CC-BY-4.0 and
    CC-BY-SA-3.0/4.0; the authors are named in each package's copyright
    file), each scaled down whole and cropped at a closer scale;
  * textures from gimp-data's patterns (GPL-3+): wood, stone, fabric,
    paper, plants, sky, water, food, animal (not the Legacy folder);
  * textures drawn by this script's own code: wood, brick, stone, earth,
    foliage, grass, sky, water, skin, fabric, metal, rust, fire, and
    saturated test pictures (a colour wheel, shaded saturated objects).

    apt-get install python3-numpy python3-pil gimp-data mate-backgrounds \\
        lomiri-wallpapers-16.04 lomiri-wallpapers-20.04

Every picture is indexed by the search pixdex uses: the entry with the least
sum of absolute channel differences among entries 0 to 254, the lowest index
among equals, entry 255 never examined.

    tools/palette/design-builtin-palette.py design
        rewrites the table in palettes/builtin_palette.cpp
    tools/palette/design-builtin-palette.py measure [--old FILE.cpp]
        PSNR figures on the corpus
    tools/palette/design-builtin-palette.py nearest R,G,B ...
        indexes of colours
    tools/palette/design-builtin-palette.py digest
        FNV-1a 64 of the 768 bytes
    tools/palette/design-builtin-palette.py palette-file OUT.lmp
    tools/palette/design-builtin-palette.py example --pixdex PROGRAM OUT.png

The designer is a constrained k-means: pixels are assigned to entries by the
search above, and each free entry moves to the mean of its pixels (the mean
minimises the squared error that PSNR measures), held to its row's rule.
A ramp row has one hue h: its entries are grey + chroma, a * (1, 1, 1) +
b * u(h), u(h) the fully saturated colour of hue h, so saturation and
lightness may change along the row but the hue does not; h is the one that
fits the row's entries best. The free entries of row 15 keep one channel at
255 (bright colours).
"""

import argparse
import colorsys
import glob
import os
import re
import struct
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SOURCE = os.path.join(ROOT, "palettes", "builtin_palette.cpp")
TABLE_START = "kBuiltinPaletteTable = {"
MAX_SIDE = 256

GREYS = [0, 15, 31, 47, 63, 75, 91, 107, 123, 139, 155, 171, 187, 203, 219,
         235]
DARK = (15, 11, 7)
FIXED = {16: DARK, 175: DARK, 48: (0, 0, 0), 208: (0, 0, 255),
         251: (255, 0, 0), 254: (255, 255, 255), 255: (159, 91, 83)}
for _i, _level in enumerate(GREYS):
    FIXED[_i] = (_level, _level, _level)
DARK_TO_LIGHT = [1, 2, 3, 4, 5, 6, 7, 14]
LIGHT_TO_DARK = [8, 9, 10, 11, 12, 13]
# Rows whose hue a fixed colourful entry sets: (15, 11, 7) has hue 30
# degrees, (0, 0, 255) 240.
HUE_RANGE = {1: (25, 35), 10: (25, 35), 13: (240, 240)}
BRIGHT_FREE = [i for i in range(240, 254) if i not in FIXED]


# ---------------------------------------------------------------------------
# The search and the measure.

def nearest_indexes(palette, colours):
    """Index of each colour (N x 3) by pixdex's rule: least L1 distance over
    entries 0 to 254, the lowest index among equals (argmin returns the
    first least value)."""
    entries = np.asarray(palette, dtype=np.int16)[:255]
    colours = np.asarray(colours, dtype=np.int16)
    out = np.empty(len(colours), dtype=np.int64)
    step = 8192
    for start in range(0, len(colours), step):
        chunk = colours[start:start + step]
        distance = np.abs(chunk[:, 0, None] - entries[None, :, 0])
        distance += np.abs(chunk[:, 1, None] - entries[None, :, 1])
        distance += np.abs(chunk[:, 2, None] - entries[None, :, 2])
        out[start:start + step] = np.argmin(distance, axis=1)
    return out


def index_picture(palette, picture):
    """The picture (H x W x 3) indexed by the rule, through its distinct
    colours."""
    flat = picture.reshape(-1, 3)
    keys = (flat[:, 0].astype(np.int64) << 16 | flat[:, 1].astype(np.int64) << 8
            | flat[:, 2])
    unique, inverse = np.unique(keys, return_inverse=True)
    colours = np.stack([unique >> 16, (unique >> 8) & 255, unique & 255], 1)
    return nearest_indexes(palette, colours)[inverse].reshape(picture.shape[:2])


def psnr(palette, picture):
    drawn = np.asarray(palette, dtype=np.float64)[index_picture(palette,
                                                                picture)]
    mse = np.mean((drawn - picture.astype(np.float64)) ** 2)
    return 99.0 if mse == 0 else 10 * np.log10(255.0 ** 2 / mse)


def cube_palette():
    """The yardstick: a 6 x 7 x 6 RGB cube, red slowest, then greys 64, 128
    and 191; entry 255, never examined, black."""
    reds = [round(255 * k / 5) for k in range(6)]
    greens = [round(255 * k / 6) for k in range(7)]
    palette = [(r, g, b) for r in reds for g in greens for b in reds]
    palette += [(v, v, v) for v in (64, 128, 191)] + [(0, 0, 0)]
    return palette


def free_palette(pictures):
    """The ceiling: 255 colours chosen freely for the whole corpus by
    Pillow's median cut over all pictures at once, then refined by k-means
    under the same search; entry 255 black."""
    strip = np.concatenate([p.reshape(-1, 3) for p in pictures])
    image = Image.fromarray(strip.reshape(1, -1, 3))
    quantised = image.quantize(colors=255, method=Image.Quantize.MEDIANCUT)
    palette = np.array(quantised.getpalette()[:255 * 3]).reshape(-1, 3)
    colours, weights = weighted_colours(pictures)
    for _ in range(20):
        index = nearest_indexes(palette, colours)
        sums, counts = cluster_sums(index, colours, weights)
        used = counts > 0
        palette = palette.astype(np.float64)
        palette[used] = sums[used] / counts[used, None]
        palette = np.clip(np.rint(palette), 0, 255).astype(np.int64)
    return [tuple(c) for c in palette] + [(0, 0, 0)]


# ---------------------------------------------------------------------------
# The corpus.

def package_files(package, pattern):
    """The files of an installed Debian package whose paths match the
    pattern, sorted."""
    listing = subprocess.run(["dpkg", "-L", package], capture_output=True,
                             text=True)
    if listing.returncode != 0:
        sys.exit(f"package {package} is not installed")
    return sorted(f for f in listing.stdout.split("\n") if re.search(pattern, f))


def fit(image, side=MAX_SIDE):
    image = image.convert("RGB")
    image.thumbnail((side, side), Image.Resampling.LANCZOS)
    return image


def photographs():
    files = (package_files("mate-backgrounds", r"/nature/.*\.jpg$") +
             package_files("lomiri-wallpapers-16.04", r"\.jpg$") +
             package_files("lomiri-wallpapers-20.04", r"\.jpg$"))
    for path in files:
        name = os.path.splitext(os.path.basename(path))[0]
        with Image.open(path) as image:
            image = image.convert("RGB")
            yield "photo " + name, fit(image)
            # A closer look: the short side scaled to 512, the middle 256.
            scale = 512 / min(image.size)
            closer = image.resize((round(image.width * scale),
                                   round(image.height * scale)),
                                  Image.Resampling.LANCZOS)
            left = (closer.width - MAX_SIDE) // 2
            top = (closer.height - MAX_SIDE) // 2
            yield "photo " + name + " (crop)", closer.crop(
                (left, top, left + MAX_SIDE, top + MAX_SIDE))


def read_gimp_pattern(path):
    """A GIMP .pat file: a big-endian header (header size, version, width,
    height, bytes per pixel, "GPAT", name), then the pixels."""
    with open(path, "rb") as pattern:
        data = pattern.read()
    header_size, _, width, height, depth = struct.unpack(">5I", data[:20])
    pixels = np.frombuffer(data, np.uint8, width * height * depth,
                           header_size).reshape(height, width, depth)
    if depth in (1, 2):
        pixels = np.repeat(pixels[:, :, :1], 3, axis=2)
    return Image.fromarray(np.ascontiguousarray(pixels[:, :, :3]))


def gimp_patterns():
    for path in package_files("gimp-data", r"/patterns/.*\.pat$"):
        if "/Legacy/" in path:
            continue
        image = read_gimp_pattern(path)
        image = image.crop((0, 0, min(image.width, MAX_SIDE),
                            min(image.height, MAX_SIDE)))
        yield "pattern " + os.path.splitext(os.path.basename(path))[0], image


def smooth_noise(rng, side, cells):
    """Value noise: a random cells x cells grid, tileable, smoothly
    interpolated to side x side."""
    grid = rng.random((cells, cells))
    t = np.arange(side) * cells / side
    i = np.floor(t).astype(int)
    f = t - i
    f = f * f * (3 - 2 * f)
    rows = (grid[i % cells] * (1 - f)[:, None] +
            grid[(i + 1) % cells] * f[:, None])
    return rows[:, i % cells] * (1 - f) + rows[:, (i + 1) % cells] * f


def fbm(rng, side=MAX_SIDE, octaves=5, base=4):
    total = np.zeros((side, side))
    amplitude, norm = 1.0, 0.0
    for octave in range(octaves):
        total += amplitude * smooth_noise(rng, side, base * 2 ** octave)
        norm += amplitude
        amplitude *= 0.5
    return total / norm


def ramp(t, stops):
    """Colours along a ramp of (position, (r, g, b)) stops, t in 0..1."""
    positions = [p for p, _ in stops]
    channels = [np.interp(t, positions, [c[k] for _, c in stops])
                for k in range(3)]
    return np.stack(channels, axis=-1)


def own_textures():
    """Textures drawn here, each from its own fixed seed."""
    side = MAX_SIDE
    y, x = np.mgrid[0:side, 0:side] / side
    pictures = {}

    rng = np.random.default_rng(1)
    rings = np.sin(40 * np.hypot(x - 0.3, (y - 0.5) * 0.15) + 6 * fbm(rng))
    pictures["wood"] = ramp((rings + 1) / 2 + 0.15 * fbm(rng, base=16),
                            [(0, (120, 55, 20)), (0.6, (200, 110, 40)),
                             (1.2, (240, 160, 70))])
    rng = np.random.default_rng(2)
    rows = np.floor(y * 8)
    bricks = ((y * 8) % 1 < 0.88) & (((x * 4 + rows * 0.5) % 1) < 0.93)
    tone = ramp(fbm(rng, base=8), [(0.2, (120, 35, 25)), (0.8, (200, 80, 50))])
    mortar = ramp(fbm(rng, base=32), [(0, (150, 145, 135)),
                                      (1, (200, 195, 185))])
    pictures["brick"] = np.where(bricks[..., None], tone, mortar)
    rng = np.random.default_rng(3)
    n = fbm(rng, octaves=6)
    cracks = np.abs(fbm(rng, base=6) - 0.5) < 0.015
    stone = ramp(n, [(0.2, (70, 68, 65)), (0.5, (130, 125, 115)),
                     (0.8, (190, 185, 170))])
    pictures["stone"] = np.where(cracks[..., None], stone * 0.4, stone)
    rng = np.random.default_rng(4)
    pictures["earth"] = ramp(fbm(rng, octaves=6), [
        (0.2, (60, 40, 25)), (0.5, (115, 80, 50)), (0.8, (160, 120, 80))])
    rng = np.random.default_rng(5)
    leaves = fbm(rng, base=8)
    pictures["foliage"] = ramp(leaves + 0.2 * fbm(rng, base=32), [
        (0.3, (10, 40, 5)), (0.6, (40, 120, 20)), (0.8, (110, 190, 40)),
        (1.0, (190, 230, 90))])
    rng = np.random.default_rng(6)
    blades = np.sin(x * 140 + 8 * fbm(rng, base=4)) * 0.5 + 0.5
    pictures["grass"] = ramp(blades * 0.6 + 0.4 * fbm(rng, base=16), [
        (0.1, (20, 70, 10)), (0.5, (60, 160, 30)), (0.9, (160, 220, 60))])
    rng = np.random.default_rng(7)
    clouds = np.clip((fbm(rng, octaves=6) - 0.45) * 3, 0, 1)
    sky = ramp(y, [(0, (40, 90, 190)), (1, (150, 200, 240))])
    pictures["sky"] = sky * (1 - clouds[..., None]) + clouds[..., None] * 245
    rng = np.random.default_rng(8)
    caustic = np.abs(np.sin(12 * fbm(rng, base=6)))
    pictures["water"] = ramp(caustic + 0.2 * y, [
        (0, (0, 50, 90)), (0.6, (0, 130, 160)), (1.1, (150, 230, 240))])
    rng = np.random.default_rng(9)
    band = np.floor(x * 4) / 3
    skin_dark = ramp(band, [(0, (95, 60, 40)), (0.33, (160, 105, 75)),
                            (0.66, (210, 155, 120)), (1, (245, 205, 180))])
    pictures["skin"] = skin_dark * (0.8 + 0.3 * fbm(rng, base=8))[..., None]
    rng = np.random.default_rng(10)
    warp = np.sin(x * side * 0.8) > 0
    weft = np.sin(y * side * 0.8) > 0
    over = np.where(warp ^ weft, 1.0, 0.75)[..., None]
    cloth = np.where((np.floor(x * 8) + np.floor(y * 8))[..., None] % 2 == 0,
                     np.array([200, 20, 30]), np.array([20, 40, 170]))
    pictures["fabric"] = cloth * over * (0.85 + 0.3 * fbm(rng, base=32))[
        ..., None]
    rng = np.random.default_rng(11)
    streaks = smooth_noise(rng, side, 64)[:1].repeat(side, 0)
    pictures["metal"] = ramp(0.6 * y + 0.3 * streaks + 0.1 * fbm(rng), [
        (0, (90, 95, 105)), (0.5, (170, 175, 185)), (1, (220, 225, 230))])
    rng = np.random.default_rng(12)
    rust = fbm(rng, octaves=6)
    steel = ramp(fbm(rng, base=16), [(0, (100, 100, 105)), (1, (160, 160, 165))])
    rusty = ramp(rust, [(0.3, (90, 35, 10)), (0.7, (190, 90, 30))])
    pictures["rust"] = np.where((rust > 0.45)[..., None], rusty, steel)
    rng = np.random.default_rng(13)
    flame = np.clip(1.3 * (1 - y) * (0.6 + 0.8 * fbm(rng, base=6)), 0, 1)
    pictures["fire"] = ramp(flame, [(0, (20, 0, 0)), (0.4, (200, 30, 0)),
                                    (0.7, (255, 140, 0)), (1, (255, 240, 150))])

    # A colour wheel: hue around, saturation out from the middle, on grey.
    dx, dy = x - 0.5, y - 0.5
    radius = np.hypot(dx, dy) / 0.48
    hue = (np.arctan2(dy, dx) / (2 * np.pi)) % 1
    wheel = np.array([colorsys.hsv_to_rgb(h, 1, 1) for h in
                      np.linspace(0, 1, 361)]) * 255
    pure = wheel[np.rint(hue * 360).astype(int)]
    disc = 255 + (pure - 255) * np.clip(radius, 0, 1)[..., None]
    pictures["colour wheel"] = np.where((radius <= 1)[..., None], disc, 128)
    # Shaded saturated objects: a red saucer on a blue cloth, a green, a
    # yellow, a magenta and a cyan ball, each lit from the top left.
    rng = np.random.default_rng(14)
    scene = ramp(fbm(rng, base=16), [(0, (20, 40, 110)), (1, (50, 80, 160))])
    objects = [((0.35, 0.4), (0.28, 0.12), (200, 20, 20)),
               ((0.75, 0.25), (0.14, 0.14), (30, 170, 40)),
               ((0.75, 0.7), (0.14, 0.14), (240, 200, 20)),
               ((0.25, 0.78), (0.12, 0.12), (200, 30, 180)),
               ((0.5, 0.72), (0.08, 0.08), (20, 190, 200))]
    for (cx, cy), (rx, ry), colour in objects:
        inside = ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2
        light = np.clip(1.15 - np.hypot(x - cx + rx / 3, y - cy + ry / 3) /
                        max(rx, ry), 0.2, 1.2)
        shaded = np.clip(np.array(colour) * light[..., None], 0, 255)
        scene = np.where((inside <= 1)[..., None], shaded, scene)
    pictures["saturated objects"] = scene

    for name, picture in pictures.items():
        yield "own " + name, Image.fromarray(
            np.clip(np.rint(picture), 0, 255).astype(np.uint8))


def corpus():
    """(name, H x W x 3 uint8) for every picture of the corpus."""
    pictures = []
    for source in (photographs(), gimp_patterns(), own_textures()):
        for name, image in source:
            picture = np.asarray(image.convert("RGB"), dtype=np.uint8)
            assert picture.shape[0] <= MAX_SIDE and picture.shape[1] <= MAX_SIDE
            pictures.append((name, picture))
    return pictures


def weighted_colours(pictures):
    """The corpus's distinct colours, each weighted so that every picture
    counts as much as any other (the mean of the pictures' squared
    errors)."""
    keys, weights = [], []
    for picture in pictures:
        flat = picture.reshape(-1, 3).astype(np.int64)
        keys.append(flat[:, 0] << 16 | flat[:, 1] << 8 | flat[:, 2])
        weights.append(np.full(len(flat), 1.0 / len(flat)))
    unique, inverse = np.unique(np.concatenate(keys), return_inverse=True)
    total = np.bincount(inverse, weights=np.concatenate(weights))
    colours = np.stack([unique >> 16, (unique >> 8) & 255, unique & 255], 1)
    return colours, total


def cluster_sums(index, colours, weights, entries=255):
    sums = np.stack([np.bincount(index, weights * colours[:, k], entries)
                     for k in range(3)], 1)
    return sums, np.bincount(index, weights, entries)


# ---------------------------------------------------------------------------
# The designer.

def saturated(hue_degrees):
    """The colour of the hue with largest channel 1 and smallest 0."""
    return np.array(colorsys.hsv_to_rgb((hue_degrees % 360) / 360, 1, 1))


def fit_on_hue(means, weights, hue):
    """For each cluster mean, the nearest point a * (1,1,1) + b * u(hue)
    with a, b >= 0 and a + b <= 255; returns the points and the weighted
    squared error of the fit."""
    u = saturated(hue)
    basis = np.stack([np.ones(3), u], 1)              # 3 x 2
    gram_inverse = np.linalg.inv(basis.T @ basis)
    ab = means @ basis @ gram_inverse.T               # least squares
    candidates = [ab]
    # The edges of the triangle, each a one-dimensional least squares.
    for direction, origin in ((np.array([1.0, 0]), np.zeros(2)),
                              (np.array([0, 1.0]), np.zeros(2)),
                              (np.array([-1.0, 1]), np.array([255.0, 0]))):
        line = basis @ direction
        t = ((means - basis @ origin) @ line) / (line @ line)
        limit = 255.0
        candidates.append(origin + np.clip(t, 0, limit)[:, None] * direction)
    best = None
    for c in candidates:
        inside = ((c[:, 0] >= -1e-9) & (c[:, 1] >= -1e-9) &
                  (c.sum(1) <= 255 + 1e-9))
        points = c @ basis.T
        error = np.where(inside, ((points - means) ** 2).sum(1), np.inf)
        if best is None:
            best, best_error = points, error
        else:
            better = error < best_error
            best = np.where(better[:, None], points, best)
            best_error = np.minimum(error, best_error)
    return best, float((best_error * weights).sum())


def bright(mean):
    """The nearest colour to the mean with its largest channel 255."""
    options = []
    for k in range(3):
        c = np.clip(mean, 0, 255).copy()
        c[k] = 255
        options.append(c)
    return min(options, key=lambda c: ((c - mean) ** 2).sum())


def row_entries(row):
    return [i for i in range(16 * row, 16 * row + 16) if i not in FIXED]


def initial_palette(colours, weights):
    """Rows start as ramps of the corpus's commonest hues."""
    palette = np.zeros((256, 3))
    for i, c in FIXED.items():
        palette[i] = c
    hsv = np.array([colorsys.rgb_to_hsv(*(c / 255)) for c in
                    colours[np.argsort(-weights)[:20000]]])
    strength = np.sort(-weights)[:20000] * -1 * hsv[:, 1]
    histogram = np.bincount((hsv[:, 0] * 36).astype(int) % 36, strength, 36)
    histogram = np.convolve(np.r_[histogram[-2:], histogram, histogram[:2]],
                            np.ones(5), "valid")
    free_rows = [r for r in DARK_TO_LIGHT + LIGHT_TO_DARK if r not in HUE_RANGE]
    hues = {}
    for r in free_rows:          # greedy peaks of the hue histogram
        peak = int(np.argmax(histogram))
        hues[r] = peak * 10 + 5
        histogram[peak] *= 0.3
        for side in (-2, -1, 1, 2):
            histogram[(peak + side) % 36] *= 0.6
    for r, (low, high) in HUE_RANGE.items():
        hues[r] = (low + high) / 2
    for r, hue in hues.items():
        u = saturated(hue)
        entries = row_entries(r)
        for k, i in enumerate(entries):
            t = (k + 1) / (len(entries) + 1)
            palette[i] = 255 * (0.7 * t * (1 - 0.5 * t) + 0.45 * t * u)
            if r == 13:
                palette[i] = np.array([0.25, 0.25, 1]) * 200 * t
    for k, i in enumerate(BRIGHT_FREE):
        palette[i] = bright(255 * saturated(360 * k / len(BRIGHT_FREE)) * 0.8)
    return palette, hues


def update(palette, hues, colours, weights, index, error):
    """Moves every free entry to the mean of its pixels, held to its row's
    rule; an entry without pixels moves to where the worst-served pixels
    would come to it."""
    sums, counts = cluster_sums(index, colours, weights)
    new = palette.copy()
    for r in DARK_TO_LIGHT + LIGHT_TO_DARK:
        entries = row_entries(r)
        used = [i for i in entries if counts[i] > 0]
        means = np.array([sums[i] / counts[i] for i in used]).reshape(-1, 3)
        w = counts[used]
        low, high = HUE_RANGE.get(r, (hues[r] - 20, hues[r] + 20))
        candidates = np.arange(low, high + 0.5, 0.5)
        best = min(candidates, key=lambda h: fit_on_hue(means, w, h)[1])
        hues[r] = float(best % 360)
        points, _ = fit_on_hue(means, w, hues[r])
        for i, p in zip(used, points):
            new[i] = p * min(1, 254 / p.sum()) if r == 13 else p
        for i in entries:
            if counts[i] == 0:
                new[i] = reseed(colours, weights, error, hues[r])
                error = error.copy()
                error[np.abs(colours - new[i]).sum(1) < 24] = 0
    for i in BRIGHT_FREE:
        if counts[i] > 0:
            new[i] = bright(sums[i] / counts[i])
    return new


def reseed(colours, weights, error, hue):
    """A point of the hue's plane near the pixels that gain most from it."""
    points, _ = fit_on_hue(colours.astype(np.float64), np.zeros(len(colours)),
                           hue)
    residual = ((points - colours) ** 2).sum(1)
    gain = weights * np.maximum(error - residual, 0)
    return points[int(np.argmax(gain))]


def legalise(palette, hues):
    """Rounds to bytes and makes the table obey its rules: each ramp sorted
    by lightness (red + green + blue) in its direction with no two entries
    alike, lighter or darker than its fixed ends, and no colour repeated
    anywhere but the fixed pairs."""
    table = np.clip(np.rint(palette), 0, 255).astype(np.int64)
    for i, c in FIXED.items():
        table[i] = c
    taken = {tuple(table[i]) for i in FIXED}
    for r in DARK_TO_LIGHT + LIGHT_TO_DARK:
        entries = row_entries(r)
        u = saturated(hues[r])
        placed = []
        if r == 13:
            # Darker than (0, 0, 255): from the lightest down, each step
            # towards black keeps the hue.
            last = 255
            for c in sorted((tuple(table[i]) for i in entries), key=sum,
                            reverse=True):
                c = np.array(c, dtype=np.float64)
                while (sum(np.rint(c)) >= last or
                       tuple(np.rint(c).astype(int)) in taken):
                    c = c * (1 - 0.5 / max(c.sum(), 1))
                c = np.rint(c).astype(int)
                assert c.sum() > 0, "row 13 ran out of room"
                taken.add(tuple(c))
                placed.append(c)
                last = c.sum()
        else:
            # Lighter than the row's dark end: from the darkest up, each
            # step along the ramp's own direction.
            last = sum(DARK) if r in (1, 10) else 0
            for c in sorted((tuple(table[i]) for i in entries), key=sum):
                c = np.array(c, dtype=np.float64)
                while (sum(np.rint(c)) <= last or
                       tuple(np.rint(c).astype(int)) in taken):
                    c = np.minimum(c + 0.5 * (np.ones(3) + u) / 2, 255)
                c = np.rint(c).astype(int)
                assert c.sum() < 765, f"row {r} ran out of room"
                taken.add(tuple(c))
                placed.append(c)
                last = c.sum()
        if (r in LIGHT_TO_DARK) != (r == 13):
            placed.reverse()
        for i, c in zip(entries, placed):
            table[i] = c
    # Row 15: the bright colours in runs of neighbouring hues, those
    # nearest red last, beside entry 251.
    brights = sorted((tuple(table[i]) for i in BRIGHT_FREE), key=lambda c:
                     ((colorsys.rgb_to_hsv(*np.array(c) / 255)[0] * 360 - 20)
                      % 360, sum(c)))
    for i, c in zip(BRIGHT_FREE, brights):
        c, low, step = np.array(c), int(np.argmin(c)), 0
        while tuple(c) in taken:   # move the smallest channel, 255 stays
            step += 1
            c[low] = np.clip(c[low] + (step if step % 2 else -step), 0, 254)
        taken.add(tuple(c))
        table[i] = c
    return table


def design(pictures, iterations):
    colours, weights = weighted_colours(pictures)
    palette, hues = initial_palette(colours, weights)
    best_table, best_error = None, np.inf
    for step in range(iterations):
        table = legalise(palette, hues)
        index = nearest_indexes(table, colours)
        error = ((table[index] - colours) ** 2).sum(1)
        total = float((weights * error).sum()) / 3 / weights.sum()
        print(f"step {step:2d}: mean squared error {total:8.2f}",
              file=sys.stderr)
        if total < best_error:
            best_table, best_error = table, total
        palette = update(table.astype(np.float64), hues, colours, weights,
                         index, error)
    return best_table


# ---------------------------------------------------------------------------
# The table in the source.

def read_table(path=SOURCE):
    with open(path, encoding="utf-8") as source:
        text = source.read()
    start = text.index("= {")
    end = text.index("};", start)
    values = re.findall(r"0x([0-9A-Fa-f]{6})\b", text[start:end])
    if len(values) != 256:
        sys.exit(f"{path}: found {len(values)} colours, not 256")
    return [tuple(bytes.fromhex(v)) for v in values]


def write_table(table, path=SOURCE):
    with open(path, encoding="utf-8") as source:
        text = source.read()
    start = text.index(TABLE_START) + len(TABLE_START)
    end = text.index("};", start)
    lines = ["\n    " + ", ".join("0x%02X%02X%02X" % tuple(table[i])
                                  for i in range(16 * r, 16 * r + 16)) + ","
             for r in range(16)]
    with open(path, "w", encoding="utf-8") as source:
        source.write(text[:start] + "".join(lines) + "\n" + text[end:])


def fnv1a64(data):
    digest = 0xCBF29CE484222325
    for byte in data:
        digest = ((digest ^ byte) * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return digest


def palette_bytes(table):
    return bytes(v for c in table for v in c)


# ---------------------------------------------------------------------------
# The example picture for the documentation.

def tga_bytes(picture):
    height, width = picture.shape[:2]
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, width,
                         height, 24, 0)
    return header + picture[::-1, :, ::-1].tobytes()   # bottom row, BGR


def example(pixdex, output, table):
    """A picture beside what pixdex makes of it: the real pixdex indexes it
    in a scratch directory without palette.lmp, and the LMP's indexes are
    drawn back through the built-in palette."""
    pictures = dict(corpus())
    names = ["own saturated objects", "own wood", "own foliage"]
    rows = []
    for name in names:
        picture = pictures[name]
        with tempfile.TemporaryDirectory() as scratch:
            with open(os.path.join(scratch, "picture.tga"), "wb") as tga:
                tga.write(tga_bytes(picture))
            run = subprocess.run([pixdex, "picture.tga"], cwd=scratch,
                                 capture_output=True, text=True)
            if run.returncode != 0:
                sys.exit(f"{pixdex} failed:\n{run.stdout}")
            with open(os.path.join(scratch, "picture.lmp"), "rb") as lmp:
                data = lmp.read()
        width, height = struct.unpack("<II", data[:8])
        indexes = np.frombuffer(data, np.uint8, width * height, 8)
        drawn = np.array(table, dtype=np.uint8)[indexes].reshape(height,
                                                                 width, 3)
        gap = np.full((height, 8, 3), 255, np.uint8)
        rows.append(np.concatenate([picture, gap, drawn], 1))
        print(f"{name}: {psnr(table, picture):.2f} dB", file=sys.stderr)
    width = max(r.shape[1] for r in rows)
    rows = [np.pad(r, ((0, 8), (0, width - r.shape[1]), (0, 0)),
                   constant_values=255) for r in rows]
    Image.fromarray(np.concatenate(rows)[:-8]).save(output, optimize=True)


# ---------------------------------------------------------------------------

def measure(table, old):
    pictures = corpus()
    images = [p for _, p in pictures]
    palettes = [("new built-in", table)]
    if old:
        palettes.append(("old built-in", read_table(old)))
    palettes += [("6x7x6 cube + 3 greys", cube_palette()),
                 ("free 255 (median cut + k-means)", free_palette(images))]
    scores = {name: np.array([psnr(p, image) for image in images])
              for name, p in palettes}
    cube = scores["6x7x6 cube + 3 greys"]
    print(f"{len(images)} pictures")
    print(f"{'palette':34s} {'mean PSNR':>9s} {'ahead of cube':>13s} "
          f"{'min PSNR':>8s}")
    for name, s in scores.items():
        print(f"{name:34s} {s.mean():9.2f} {int((s > cube).sum()):8d} of "
              f"{len(s):3d} {s.min():8.2f}")
    worst = np.argsort(scores["new built-in"])[:5]
    for k in worst:
        print(f"  low: {pictures[k][0]:45s} new {scores['new built-in'][k]:.2f}"
              f"  cube {cube[k]:.2f}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    sub = parser.add_subparsers(dest="command", required=True)
    d = sub.add_parser("design")
    d.add_argument("--iterations", type=int, default=60)
    m = sub.add_parser("measure")
    m.add_argument("--old", help="another builtin_palette.cpp to compare")
    n = sub.add_parser("nearest")
    n.add_argument("colours", nargs="+", help="R,G,B")
    sub.add_parser("digest")
    f = sub.add_parser("palette-file")
    f.add_argument("output")
    e = sub.add_parser("example")
    e.add_argument("--pixdex", default=os.path.join(ROOT, "build", "pixdex",
                                                    "pixdex"))
    e.add_argument("output")
    args = parser.parse_args()

    if args.command == "design":
        table = design([p for _, p in corpus()], args.iterations)
        write_table(table)
        print(f"FNV-1a 64 of the 768 bytes: "
              f"0x{fnv1a64(palette_bytes(table)):016X}")
    elif args.command == "measure":
        measure(read_table(), args.old)
    elif args.command == "nearest":
        table = read_table()
        for text in args.colours:
            colour = tuple(int(v) for v in text.split(","))
            distance = [sum(abs(a - b) for a, b in zip(colour, table[i]))
                        for i in range(255)]
            order = sorted(range(255), key=lambda i: (distance[i], i))[:3]
            print(f"{colour}: " + ", ".join(
                f"entry {i} {table[i]} at {distance[i]}" for i in order))
    elif args.command == "digest":
        print(f"0x{fnv1a64(palette_bytes(read_table())):016X}")
    elif args.command == "palette-file":
        with open(args.output, "wb") as out:
            out.write(palette_bytes(read_table()))
    elif args.command == "example":
        example(os.path.abspath(args.pixdex), args.output, read_table())


if __name__ == "__main__":
    main()
