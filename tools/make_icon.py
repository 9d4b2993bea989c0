#!/usr/bin/env python3
"""Draws the game's icon, a yellow bus on a teal tile, and writes it as a PNG (standard library
only: the shapes are sampled four times per pixel for smooth edges).

    python3 tools/make_icon.py --out zorvane.png [--size 256]
"""

import argparse
import struct
import zlib

# Shapes in a unit square (x right, y down), drawn in this order, later ones over earlier ones.
# ("rect", x0, y0, x1, y1, corner radius, colour) and ("circle", cx, cy, r, colour).
TILE_TOP = (38, 140, 160)
TILE_BOTTOM = (18, 82, 104)
SHAPES = [
    ("rect", 0.05, 0.80, 0.95, 0.86, 0.03, (12, 52, 66)),          # road shadow
    ("rect", 0.10, 0.26, 0.90, 0.74, 0.09, (245, 186, 20)),        # body
    ("rect", 0.10, 0.60, 0.90, 0.74, 0.05, (222, 150, 10)),        # skirt
    ("rect", 0.10, 0.54, 0.90, 0.58, 0.00, (255, 244, 214)),       # stripe
    ("rect", 0.15, 0.32, 0.31, 0.50, 0.03, (190, 230, 250)),       # windows
    ("rect", 0.34, 0.32, 0.50, 0.50, 0.03, (190, 230, 250)),
    ("rect", 0.53, 0.32, 0.69, 0.50, 0.03, (190, 230, 250)),
    ("rect", 0.73, 0.32, 0.86, 0.68, 0.03, (160, 212, 240)),       # door
    ("rect", 0.795, 0.33, 0.80, 0.67, 0.00, (90, 130, 150)),
    ("circle", 0.27, 0.74, 0.095, (34, 34, 38)),                   # wheels
    ("circle", 0.27, 0.74, 0.045, (170, 170, 176)),
    ("circle", 0.66, 0.74, 0.095, (34, 34, 38)),
    ("circle", 0.66, 0.74, 0.045, (170, 170, 176)),
    ("circle", 0.885, 0.64, 0.022, (255, 250, 200)),               # headlight
]


def inside_rect(x, y, x0, y0, x1, y1, r):
    if x < x0 or x > x1 or y < y0 or y > y1:
        return False
    dx = max(x0 + r - x, 0, x - (x1 - r))
    dy = max(y0 + r - y, 0, y - (y1 - r))
    return dx * dx + dy * dy <= r * r


def sample(x, y):
    """The colour and coverage (0 or 1) of one sample point."""
    if not inside_rect(x, y, 0.02, 0.02, 0.98, 0.98, 0.2):
        return (0, 0, 0), 0
    t = y
    colour = tuple(int(a + (b - a) * t) for a, b in zip(TILE_TOP, TILE_BOTTOM))
    for shape in SHAPES:
        if shape[0] == "rect":
            _, x0, y0, x1, y1, r, c = shape
            if inside_rect(x, y, x0, y0, x1, y1, r):
                colour = c
        else:
            _, cx, cy, r, c = shape
            if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                colour = c
    return colour, 1


def draw(size):
    rows = []
    offsets = [(0.25, 0.25), (0.75, 0.25), (0.25, 0.75), (0.75, 0.75)]
    for py in range(size):
        row = bytearray([0])  # no filter
        for px in range(size):
            r = g = b = a = 0
            for ox, oy in offsets:
                (cr, cg, cb), cover = sample((px + ox) / size, (py + oy) / size)
                r += cr * cover
                g += cg * cover
                b += cb * cover
                a += cover
            if a:
                row += bytes((r // a, g // a, b // a, a * 255 // len(offsets)))
            else:
                row += bytes((0, 0, 0, 0))
        rows.append(bytes(row))
    return b"".join(rows)


def png(size, pixels, height=None):
    """An 8-bit RGBA PNG of `size` x `height` (square when no height) from filtered rows."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", size, height or size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(pixels, 9)) + chunk(b"IEND", b""))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", required=True)
    parser.add_argument("--size", type=int, default=256)
    args = parser.parse_args()
    with open(args.out, "wb") as f:
        f.write(png(args.size, draw(args.size)))


if __name__ == "__main__":
    main()
