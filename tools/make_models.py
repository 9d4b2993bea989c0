#!/usr/bin/env python3
"""Writes the bus bodies of the garage as glTF 2.0 files under content/models/, one per row of
content/data/buses.json ("model" names the file). Each body is built from boxes with a colour per
vertex: the livery body, a dark window band, doors on the right side, bumpers, head, brake and
indicator lights, a destination sign and the roof details of its kind. The wheels are not in the
files: the scenes keep them as objects of their own, so they can turn.

The body stands on the bus's own axes: x to the right, y up, z forward; the body runs from y 0.8
(over the wheels' centres) up, 2.5 wide and 11 to 12.5 long: the size of the bus's body in the
physics, which is the same for every bus, so the articulated one shows its joint, not a length.

Run it after changing the table or this file, then the scene generators (docs/level-design.md).
"""

import argparse
import base64
import json
import os
import struct

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
CONTENT = os.path.join(ROOT, "content")

# Each kind: livery, second colour (a stripe or skirt), body height and length, and its extras.
KINDS = {
    "bus_city": {"livery": "#f2c230", "trim": "#2d6fb5", "height": 2.6, "length": 12.0},
    "bus_school": {"livery": "#f5a623", "trim": "#1c1c1c", "height": 2.5, "length": 11.0,
                   "nose": True},
    "bus_coach": {"livery": "#2f6fc2", "trim": "#e8eef5", "height": 2.9, "length": 12.0,
                  "tall_windows": True},
    "bus_double": {"livery": "#c0392b", "trim": "#f1e3c6", "height": 3.6, "length": 11.0,
                   "decks": 2},
    "bus_articulated": {"livery": "#16a085", "trim": "#e8eef5", "height": 2.6, "length": 12.0,
                        "joint": True},
    "bus_electric": {"livery": "#8fd14f", "trim": "#1e2a36", "height": 2.7, "length": 12.0,
                     "battery": True},
}

GLASS = "#1d2b3a"
DARK = "#2a2a2a"
BUMPER = "#3a3d42"
HEAD = "#fff6c8"
BRAKE = "#d0231c"
INDICATOR = "#ff9a1a"
SIGN = "#ffd35a"
ROOF = "#dfe4ea"
WIDTH = 2.5
BOTTOM = 0.8


def rgb(hex_colour):
    h = hex_colour.lstrip("#")
    # sRGB to linear, as glTF colours are linear.
    return tuple(((int(h[i:i + 2], 16) / 255.0) ** 2.2) for i in (0, 2, 4))


class Builder:
    def __init__(self):
        self.positions, self.normals, self.colours, self.indices = [], [], [], []

    def box(self, centre, size, colour):
        """An axis-aligned box: six faces of four vertices, each with its own normal."""
        cx, cy, cz = centre
        hx, hy, hz = (s / 2 for s in size)
        c = rgb(colour)
        faces = [((1, 0, 0), [(1, -1, 1), (1, -1, -1), (1, 1, -1), (1, 1, 1)]),
                 ((-1, 0, 0), [(-1, -1, -1), (-1, -1, 1), (-1, 1, 1), (-1, 1, -1)]),
                 ((0, 1, 0), [(-1, 1, 1), (1, 1, 1), (1, 1, -1), (-1, 1, -1)]),
                 ((0, -1, 0), [(-1, -1, -1), (1, -1, -1), (1, -1, 1), (-1, -1, 1)]),
                 ((0, 0, 1), [(-1, -1, 1), (1, -1, 1), (1, 1, 1), (-1, 1, 1)]),
                 ((0, 0, -1), [(1, -1, -1), (-1, -1, -1), (-1, 1, -1), (1, 1, -1)])]
        for normal, corners in faces:
            base = len(self.positions)
            for sx, sy, sz in corners:
                self.positions.append((cx + sx * hx, cy + sy * hy, cz + sz * hz))
                self.normals.append(normal)
                self.colours.append(c)
            self.indices += [base, base + 1, base + 2, base, base + 2, base + 3]


def bus_body(kind):
    k = KINDS[kind]
    b = Builder()
    h, length = k["height"], k["length"]
    front, back = length / 2, -length / 2
    top = BOTTOM + h
    nose = 1.0 if k.get("nose") else 0.0
    # The body (the school bus's bonnet stands out in front of a shorter box).
    b.box((0, BOTTOM + h / 2, -nose / 2), (WIDTH, h, length - nose), k["livery"])
    if nose:
        b.box((0, BOTTOM + 0.55, front - nose / 2), (WIDTH * 0.9, 1.1, nose), k["livery"])
        b.box((0, BOTTOM + 0.55, front + 0.01), (1.4, 0.7, 0.04), DARK)  # grille
    cab_front = front - nose
    # A stripe along the skirt in the second colour.
    b.box((0, BOTTOM + 0.35, -nose / 2), (WIDTH + 0.04, 0.3, length - nose - 0.1), k["trim"])
    # Window bands: one per deck, along both sides and round the back, and the windscreen.
    decks = k.get("decks", 1)
    deck_h = h / decks
    band = 0.95 if not k.get("tall_windows") else 1.15
    for d in range(decks):
        y = BOTTOM + deck_h * d + deck_h * 0.62
        b.box((0, y, -nose / 2 - 0.15), (WIDTH + 0.04, band, length - nose - 1.6), GLASS)
        b.box((0, y, back - 0.01), (WIDTH * 0.8, band * 0.8, 0.04), GLASS)
        # Pillars between the panes.
        panes = int((length - nose - 1.6) / 1.6)
        for p in range(1, panes):
            z = back + 0.65 + p * (length - nose - 1.6) / panes
            b.box((0, y, z), (WIDTH + 0.06, band, 0.12), k["livery"])
    screen_h = min(1.5, h * 0.5) if decks == 1 else deck_h * 0.6
    b.box((0, BOTTOM + h - (h / decks) * 0.42 if decks == 1 else BOTTOM + deck_h * 0.6,
           cab_front + 0.01), (WIDTH * 0.92, screen_h, 0.04), GLASS)
    if decks == 2:
        b.box((0, BOTTOM + deck_h * 1.62, cab_front + 0.01), (WIDTH * 0.9, band, 0.04), GLASS)
    # Doors on the right side (-x is left, +x right): the front door by the driver, a middle one.
    door_h = min(2.1, deck_h * 0.92) if decks == 1 else 2.1
    doors = [cab_front - 1.1, -0.5]
    if k.get("joint"):
        doors.append(back + 3.0)
    if k.get("tall_windows"):
        doors = [cab_front - 1.1]
    for z in doors:
        b.box((WIDTH / 2 + 0.02, BOTTOM + door_h / 2 + 0.05, z), (0.04, door_h, 1.1), "#3b4d5e")
        b.box((WIDTH / 2 + 0.04, BOTTOM + door_h / 2 + 0.05, z), (0.04, door_h, 0.06), DARK)
    # Bumpers front and back.
    b.box((0, BOTTOM + 0.12, front + 0.08), (WIDTH + 0.05, 0.3, 0.18), BUMPER)
    b.box((0, BOTTOM + 0.12, back - 0.08), (WIDTH + 0.05, 0.3, 0.18), BUMPER)
    # Lights: head lights and indicators in front, brake lights and indicators at the back.
    for side in (-1, 1):
        b.box((side * 0.85, BOTTOM + 0.45, front + 0.02), (0.45, 0.22, 0.05), HEAD)
        b.box((side * 1.13, BOTTOM + 0.45, front + 0.02), (0.14, 0.22, 0.05), INDICATOR)
        b.box((side * 0.95, BOTTOM + 0.55, back - 0.02), (0.35, 0.3, 0.05), BRAKE)
        b.box((side * 0.95, BOTTOM + 0.85, back - 0.02), (0.35, 0.16, 0.05), INDICATOR)
    # The destination sign over the windscreen.
    b.box((0, top - 0.22, cab_front + 0.03), (2.0, 0.32, 0.05), SIGN)
    # The roof and what stands on it.
    b.box((0, top + 0.05, -nose / 2), (WIDTH - 0.1, 0.1, length - nose - 0.4), ROOF)
    if k.get("joint"):
        # The turntable joint: a dark bellows ring round the body a third from the back.
        z = back + length * 0.36
        b.box((0, BOTTOM + h / 2, z), (WIDTH + 0.06, h - 0.1, 0.7), DARK)
    if k.get("battery"):
        b.box((0, top + 0.25, 0), (WIDTH - 0.5, 0.35, length * 0.5), "#c9d1d9")
        b.box((0, BOTTOM + 1.5, front + 0.02), (WIDTH * 0.9, 0.08, 0.04), "#4fd1ff")
    elif kind == "bus_coach":
        b.box((0, top + 0.12, -length * 0.2), (WIDTH - 0.6, 0.18, 2.5), "#aab4bf")
    else:
        b.box((0, top + 0.15, back + 2.0), (1.6, 0.25, 1.6), "#b7c0c9")  # air conditioning
    return b


def gltf(kind, b):
    pos = b"".join(struct.pack("<3f", *p) for p in b.positions)
    nrm = b"".join(struct.pack("<3f", *n) for n in b.normals)
    col = b"".join(struct.pack("<3f", *c) for c in b.colours)
    idx = b"".join(struct.pack("<H", i) for i in b.indices)
    idx += b"\0" * (-len(idx) % 4)
    blob = pos + nrm + col + idx
    n = len(b.positions)
    lo = [min(p[i] for p in b.positions) for i in range(3)]
    hi = [max(p[i] for p in b.positions) for i in range(3)]
    r = lambda v: round(v, 5)
    views = [{"buffer": 0, "byteOffset": 0, "byteLength": len(pos), "target": 34962},
             {"buffer": 0, "byteOffset": len(pos), "byteLength": len(nrm), "target": 34962},
             {"buffer": 0, "byteOffset": len(pos) + len(nrm), "byteLength": len(col),
              "target": 34962},
             {"buffer": 0, "byteOffset": len(pos) + len(nrm) + len(col),
              "byteLength": 2 * len(b.indices), "target": 34963}]
    return {
        "asset": {"version": "2.0", "generator": "Zorvane tools/make_models.py"},
        "scene": 0, "scenes": [{"nodes": [0]}],
        "nodes": [{"name": kind, "mesh": 0}],
        "meshes": [{"name": kind, "primitives": [{
            "attributes": {"POSITION": 0, "NORMAL": 1, "COLOR_0": 2}, "indices": 3, "mode": 4}]}],
        "accessors": [
            {"bufferView": 0, "componentType": 5126, "count": n, "type": "VEC3",
             "min": [r(v) for v in lo], "max": [r(v) for v in hi]},
            {"bufferView": 1, "componentType": 5126, "count": n, "type": "VEC3"},
            {"bufferView": 2, "componentType": 5126, "count": n, "type": "VEC3"},
            {"bufferView": 3, "componentType": 5123, "count": len(b.indices), "type": "SCALAR"}],
        "bufferViews": views,
        "buffers": [{"byteLength": len(blob), "uri": "data:application/octet-stream;base64,"
                     + base64.b64encode(blob).decode("ascii")}],
    }


def main():
    ap = argparse.ArgumentParser(description="Writes the bus models of buses.json.")
    ap.add_argument("--out", default=CONTENT, help="content folder to write into (the game's)")
    out = os.path.join(ap.parse_args().out, "models")
    with open(os.path.join(CONTENT, "data", "buses.json")) as f:
        names = [b["model"] for b in json.load(f)["buses"]]
    os.makedirs(out, exist_ok=True)
    for name in names:
        if name not in KINDS:
            raise SystemExit("make_models.py: no body for bus model %r" % name)
        with open(os.path.join(out, name + ".gltf"), "w") as f:
            json.dump(gltf(name, bus_body(name)), f, indent=1)
            f.write("\n")
    print("wrote %d bus models to content/models" % len(names))


if __name__ == "__main__":
    main()
