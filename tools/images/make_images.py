#!/usr/bin/env python3
"""Draws the program's pictures and writes them into app/res/.

    python3 tools/images/make_images.py [output folder]

quillmend.ico   program icon: a grey cog wheel, 16, 24 and 32 pixels, each with 256 colours and
                as 32-bit with alpha
patchglyph.bmp  Patch button glyph, 16 x 16, 256 colours: a gold badge with a jagged rim round a
                blue disc that bears "go"; the magenta background (bottom-left pixel) is transparent
fileimages.bmp  the file list's three 16 x 16 images side by side on magenta: blank, red cross,
                green tick

Only the standard library is used; every picture is computed here, pixel by pixel.
"""

import math
import os
import struct
import sys

MAGENTA = (255, 0, 255)


# ---------------------------------------------------------------- file writers


def palette_256():
    """A fixed palette: the 6x6x6 colour cube, then greys, then the magenta key."""
    colours = []
    for r in range(6):
        for g in range(6):
            for b in range(6):
                colours.append((r * 51, g * 51, b * 51))
    for i in range(39):
        v = round(i * 255 / 38)
        colours.append((v, v, v))
    colours.append(MAGENTA)
    return colours


def nearest(palette, colour, cache):
    if colour not in cache:
        cache[colour] = min(
            range(len(palette)),
            key=lambda i: sum((a - b) ** 2 for a, b in zip(palette[i], colour)))
    return cache[colour]


def add_exact_colours(palette, pixels):
    """Puts the picture's own colours at the end of the palette when they fit (at most 256)."""
    own = []
    for row in pixels:
        for colour in row:
            if colour[:3] not in own and colour[:3] not in palette:
                own.append(colour[:3])
    if len(palette) + len(own) <= 256:
        return palette + own
    return palette


def row_padding(length):
    return b"\0" * ((4 - length % 4) % 4)


def bmp_8bit(pixels):
    height, width = len(pixels), len(pixels[0])
    palette = add_exact_colours(palette_256(), pixels)
    palette += [(0, 0, 0)] * (256 - len(palette))
    cache = {}
    data = b""
    for row in reversed(pixels):
        line = bytes(nearest(palette, c[:3], cache) for c in row)
        data += line + row_padding(len(line))
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(data), 3780, 3780, 256, 0)
    offset = 14 + len(info) + len(table)
    header = struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset)
    return header + info + table + data


def bmp_24bit(pixels):
    height, width = len(pixels), len(pixels[0])
    data = b""
    for row in reversed(pixels):
        line = b"".join(struct.pack("<BBB", c[2], c[1], c[0]) for c in row)
        data += line + row_padding(len(line))
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 3780, 3780, 0, 0)
    offset = 14 + len(info)
    header = struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset)
    return header + info + data


def and_mask(pixels, threshold):
    data = b""
    for row in reversed(pixels):
        bits = 0
        line = bytearray()
        for x, colour in enumerate(row):
            bits = (bits << 1) | (1 if colour[3] < threshold else 0)
            if x % 8 == 7:
                line.append(bits)
                bits = 0
        if len(row) % 8:
            line.append(bits << (8 - len(row) % 8))
        data += bytes(line) + row_padding(len(line))
    return data


def icon_image_8bit(pixels):
    size = len(pixels)
    palette = add_exact_colours(palette_256()[:-1], [[c for c in r if c[3] >= 128] or [(0, 0, 0, 0)]
                                                     for r in pixels])
    palette += [(0, 0, 0)] * (256 - len(palette))
    cache = {}
    xor = b""
    for row in reversed(pixels):
        line = bytes(nearest(palette, c[:3], cache) if c[3] >= 128 else 0 for c in row)
        xor += line + row_padding(len(line))
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette)
    info = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 8, 0, 0, 0, 0, 256, 0)
    return info + table + xor + and_mask(pixels, 128), 0, 8


def icon_image_32bit(pixels):
    size = len(pixels)
    xor = b""
    for row in reversed(pixels):
        xor += b"".join(struct.pack("<BBBB", c[2], c[1], c[0], c[3]) for c in row)
    info = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    return info + xor + and_mask(pixels, 1), 0, 32


def ico(images):
    """images: (pixels, encoder) pairs."""
    encoded = [(len(p), enc(p)) for p, enc in images]
    header = struct.pack("<HHH", 0, 1, len(encoded))
    offset = 6 + 16 * len(encoded)
    directory = b""
    body = b""
    for size, (data, colours, bits) in encoded:
        directory += struct.pack("<BBBBHHII", size % 256, size % 256, colours, 0, 1, bits,
                                 len(data), offset + len(body))
        body += data
    return header + directory + body


# ---------------------------------------------------------------- drawing


def supersample(size, coverage, samples=4):
    """Fraction of each pixel for which coverage(x, y) is true, sampled samples x samples."""
    grid = []
    for y in range(size):
        row = []
        for x in range(size):
            hits = 0
            for sy in range(samples):
                for sx in range(samples):
                    if coverage(x + (sx + 0.5) / samples, y + (sy + 0.5) / samples):
                        hits += 1
            row.append(hits / (samples * samples))
        grid.append(row)
    return grid


def cog(size):
    """A grey cog wheel with eight teeth and a hole, lit from the top left."""
    c = size / 2
    outer, root, hole = size * 0.48, size * 0.36, size * 0.14
    teeth = 8

    def radius_at(angle):
        # Teeth a little narrower at their tips than at their roots.
        phase = (angle * teeth / (2 * math.pi)) % 1.0
        if 0.2 <= phase <= 0.55:
            return outer
        if 0.1 <= phase < 0.2:
            return root + (outer - root) * (phase - 0.1) / 0.1
        if 0.55 < phase <= 0.65:
            return outer - (outer - root) * (phase - 0.55) / 0.1
        return root

    def inside(x, y):
        dx, dy = x - c, y - c
        r = math.hypot(dx, dy)
        return hole < r < radius_at(math.atan2(dy, dx))

    def rim(x, y):
        dx, dy = x - c, y - c
        r = math.hypot(dx, dy)
        edge = size / 16
        return hole + edge < r < radius_at(math.atan2(dy, dx)) - edge

    body = supersample(size, inside)
    face = supersample(size, rim)
    pixels = []
    for y in range(size):
        row = []
        for x in range(size):
            alpha = body[y][x]
            if alpha == 0:
                row.append((0, 0, 0, 0))
                continue
            light = 1.0 - ((x + y) / (2 * size))  # brighter towards the top left
            inner = 110 + 90 * light
            outline = 70
            v = round(outline + (inner - outline) * face[y][x])
            row.append((v, v, min(255, v + 6), round(alpha * 255)))
        pixels.append(row)
    return pixels


def patch_glyph():
    size = 16
    c = 7.5
    gold, dark_gold = (236, 180, 24), (160, 110, 0)
    blue, light_blue = (24, 56, 168), (150, 205, 255)

    def rim_radius(angle):
        # Twelve sharp points: a jagged, star-like edge.
        phase = (angle * 12 / (2 * math.pi)) % 1.0
        return 5.9 + 2.1 * (1 - abs(phase - 0.5) * 2)

    go = [  # "g" and "o" in a 3-pixel font, x-height rows 5..7, descender to row 9
        "###.###",
        "#.#.#.#",
        "###.###",
        "..#....",
        "##.....",
    ]
    pixels = []
    for y in range(size):
        row = []
        for x in range(size):
            dx, dy = x - c, y - c
            r = math.hypot(dx, dy)
            angle = math.atan2(dy, dx)
            colour = MAGENTA
            if r <= rim_radius(angle):
                colour = dark_gold if r > rim_radius(angle) - 0.8 else gold
            if r <= 5.0:
                colour = blue
            gy, gx = y - 5, x - 4
            if 0 <= gy < len(go) and 0 <= gx < len(go[0]) and go[gy][gx] == "#":
                colour = light_blue
            row.append(colour)
        pixels.append(row)
    return pixels


def segment_distance(px, py, ax, ay, bx, by):
    vx, vy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy)))
    return math.hypot(px - (ax + t * vx), py - (ay + t * vy))


def stroke_image(segments, colour, edge, width):
    pixels = []
    for y in range(16):
        row = []
        for x in range(16):
            d = min(segment_distance(x + 0.5, y + 0.5, *s) for s in segments)
            if d <= width - 0.6:
                row.append(colour)
            elif d <= width:
                row.append(edge)
            else:
                row.append(MAGENTA)
        pixels.append(row)
    return pixels


def file_images():
    blank = [[MAGENTA] * 16 for _ in range(16)]
    cross = stroke_image([(3.5, 3.5, 12.5, 12.5), (12.5, 3.5, 3.5, 12.5)],
                         (224, 16, 16), (150, 0, 0), 1.7)
    tick = stroke_image([(2.5, 8.5, 6.0, 12.0), (6.0, 12.0, 13.5, 3.5)],
                        (16, 176, 16), (0, 110, 0), 1.7)
    return [blank[y] + cross[y] + tick[y] for y in range(16)]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "app", "res")
    os.makedirs(out, exist_ok=True)
    cogs = [cog(s) for s in (16, 24, 32)]
    images = [(p, icon_image_8bit) for p in cogs] + [(p, icon_image_32bit) for p in cogs]
    with open(os.path.join(out, "quillmend.ico"), "wb") as f:
        f.write(ico(images))
    with open(os.path.join(out, "patchglyph.bmp"), "wb") as f:
        f.write(bmp_8bit(patch_glyph()))
    with open(os.path.join(out, "fileimages.bmp"), "wb") as f:
        f.write(bmp_24bit(file_images()))


if __name__ == "__main__":
    main()
