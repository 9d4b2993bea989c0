#!/usr/bin/env python3
"""Paints the buildings' facade textures into content/textures/, one a building of
content/data/models.json ("buildings"): facade_NAME.png.

A texture is four window bays wide and two storeys tall, and repeats over each wall of the
building's model (tools/make_models.py maps it by the building's bay width and storey height).
It carries the wall in the building's facade colour, with a render or brick finish, and the
windows: frame and sill in the trim colour, glass in one of the tints, and behind the glass
curtains, blinds, plants or a lit room, differing window to window and building to building
(the building's name seeds the choices), so that two blocks do not look the same.

    python3 tools/make_textures.py [--out CONTENT_DIR]
"""

import argparse
import json
import os
import random

from make_icon import png

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
CONTENT = os.path.join(ROOT, "content")

BAYS, STOREYS = 4, 2  # window bays across and storeys up, one texture
CELL = 64  # pixels a bay is wide and a storey high
# The window in its bay, as shares of the bay's width and the storey's height from its floor
# (tools/make_models.py lays out the walls' other parts the same way).
WINDOW_LEFT, WINDOW_RIGHT = 0.225, 0.775
WINDOW_BOTTOM, WINDOW_TOP = 0.30, 0.80
GLASS_TINTS = ["#26384a", "#2f4458", "#22313f", "#3a5068"]
CURTAINS = ["#b03a2e", "#d4ac0d", "#ecf0f1", "#7d3c98", "#1e8449", "#c39bd3", "#e59866"]
LIT = "#f6d58a"


def rgb(h):
    h = h.lstrip("#")
    return tuple(int(h[i:i + 2], 16) for i in (0, 2, 4))


def mix(a, b, t):
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


def shade(c, k):
    return tuple(max(0, min(255, round(x * k))) for x in c)


def facade(row):
    """The RGBA rows of one building's texture, top row first."""
    rng = random.Random(row["name"])
    wall, trim = rgb(row["facade"]), rgb(row["trim"])
    glass = rgb(GLASS_TINTS[sum(map(ord, row["name"])) % len(GLASS_TINTS)])
    brick = rng.random() < 0.5
    bars = rng.choice(["none", "mullion", "cross", "transom"])
    width, height = BAYS * CELL, STOREYS * CELL
    # What each window shows behind its glass.
    kinds = ["plain", "curtains", "blind", "lit", "plant", "plain", "curtains"]
    inside = [[rng.choice(kinds) for _ in range(BAYS)] for _ in range(STOREYS)]
    curtain = [[rgb(rng.choice(CURTAINS)) for _ in range(BAYS)] for _ in range(STOREYS)]
    rows = bytearray()
    for py in range(height):
        rows.append(0)  # no filter
        storey = STOREYS - 1 - py // CELL  # the lower storey in the lower half
        fy = 1 - ((py % CELL) + 0.5) / CELL  # up from the storey's floor
        for px in range(width):
            bay = px // CELL
            fx = ((px % CELL) + 0.5) / CELL
            # The wall: rendered, or brick courses with their mortar, and a little grain.
            grain = 1 + ((px * 7919 + py * 104729) % 13 - 6) / 300
            c = shade(wall, grain)
            if brick:
                course = py // 4
                joint = py % 4 == 3 or (px + (course % 2) * 4) % 8 == 7
                c = shade(c, 1.08) if joint else shade(c, 0.95 + (course * 31 + px // 8) % 5 / 100)
            x0, x1, y0, y1 = WINDOW_LEFT, WINDOW_RIGHT, WINDOW_BOTTOM, WINDOW_TOP
            frame = 2.5 / CELL
            if x0 - frame * 1.5 <= fx <= x1 + frame * 1.5 and y0 - 0.06 <= fy < y0 - frame:
                c = trim  # the sill, a little wider than the window
            elif x0 <= fx <= x1 and y0 - frame <= fy <= y1:
                in_x, in_y = (fx - x0) / (x1 - x0), (fy - y0) / (y1 - y0)
                edge = fx - x0 < frame or x1 - fx < frame or fy - y0 < frame or y1 - fy < frame
                bar = ((bars in ("mullion", "cross") and abs(in_x - 0.5) < 0.035) or
                       (bars == "cross" and abs(in_y - 0.5) < 0.05) or
                       (bars == "transom" and abs(in_y - 0.72) < 0.05))
                if edge or bar:
                    c = trim
                else:
                    kind = inside[storey][bay]
                    # Glass: the sky's light at the top, darker below, a slanting glint.
                    g = mix(glass, (150, 175, 200), 0.35 * in_y)
                    if kind == "lit":
                        g = mix(rgb(LIT), glass, 0.25 * (1 - in_y))
                    elif kind == "curtains" and (in_x < 0.22 or in_x > 0.78):
                        g = shade(curtain[storey][bay], 0.8 + 0.2 * ((px // 2) % 2))
                    elif kind == "blind" and in_y > 0.45:
                        g = shade(mix(trim, glass, 0.3), 0.85 if (py // 2) % 2 else 1)
                    elif kind == "plant" and in_y < 0.3 and abs(in_x - 0.5) < 0.2:
                        g = (46, 110, 60) if in_y > 0.1 else (120, 72, 40)
                    if 0.0 < (in_x + in_y) - 0.9 < 0.08:
                        g = mix(g, (230, 240, 250), 0.2)
                    c = g
            rows.extend((c[0], c[1], c[2], 255))
    return width, height, bytes(rows)


def main():
    ap = argparse.ArgumentParser(description="Paints the facade textures into content/textures/.")
    ap.add_argument("--out", default=CONTENT, help="content folder to write into (the game's)")
    args = ap.parse_args()
    with open(os.path.join(CONTENT, "data", "models.json"), encoding="utf-8") as f:
        buildings = json.load(f)["buildings"]
    folder = os.path.join(args.out, "textures")
    os.makedirs(folder, exist_ok=True)
    for row in buildings:
        width, height, rows = facade(row)
        path = os.path.join(folder, "facade_%s.png" % row["name"])
        with open(path, "wb") as f:
            f.write(png(width, rows, height))
        print("wrote", os.path.relpath(path, args.out))


if __name__ == "__main__":
    main()
