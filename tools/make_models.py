#!/usr/bin/env python3
"""Writes the game's models as glTF 2.0 files under content/models/ (docs/models.md lists them
and the nodes the game moves):

- the buses of content/data/buses.json ("model" names the file): a body with its windows,
  livery, doors that open, brake, indicator and reverse lamps, snow for the roof, and wheels;
- the cars, people and buildings of content/data/models.json (buildings also as NAME_snow);
- the street furniture: shelters, lamps, benches, trees, signs, cones, traffic-light housings,
  and the snow variants of the shelter and the trees.

Everything is built from boxes, cylinders, cones and slopes with a colour per vertex
(tools/model_kit.py). Axes are the object's own: x to the right, y up, z forward, in metres.

Run it after changing a table or this file, then the scene generators (docs/level-design.md).
"""

import argparse
import json
import math
import os

from make_textures import BAYS as FACADE_BAYS, STOREYS as FACADE_STOREYS
from model_kit import Mesh, Node, gltf

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
CONTENT = os.path.join(ROOT, "content")

# --- Buses -----------------------------------------------------------------------------------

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

# The wheels of every bus, where the physics has them (tools/make_levels.py reads these): x,
# z, and whether they steer. Their centres stand at the wheel's radius above the road.
BUS_WHEELS = [(-1.1, 3.8, True), (1.1, 3.8, True), (-1.1, -3.2, False), (1.1, -3.2, False)]
BUS_WHEEL_RADIUS = 0.45

GLASS = "#1d2b3a"
DARK = "#2a2a2a"
BUMPER = "#3a3d42"
HEAD = "#fff6c8"
BRAKE_OFF, BRAKE_ON = "#6a1410", "#ff2a1a"
INDICATOR_OFF, INDICATOR_ON = "#7a4a10", "#ffb020"
REVERSE_OFF, REVERSE_ON = "#c8ccd0", "#ffffff"
SIGN = "#ffd35a"
ROOF = "#dfe4ea"
SNOW = "#f7fbff"
TYRE, RIM = "#1a1a1a", "#9aa3ab"
WIDTH = 2.5
BOTTOM = 0.8


def shifted(mesh, origin):
    """The mesh moved so that `origin` (in the model's space) is its node's origin."""
    out = Mesh()
    out.positions = [tuple(p[i] - origin[i] for i in range(3)) for p in mesh.positions]
    out.normals, out.colours, out.indices = mesh.normals, mesh.colours, mesh.indices
    return out


def child(parent, name, origin, parent_origin, hidden=False):
    """A node at `origin` of the model's space under a parent whose origin is `parent_origin`."""
    return parent.add(Node(name, tuple(origin[i] - parent_origin[i] for i in range(3)),
                           hidden=hidden))


def wheel(name, centre, radius, width, parent_origin):
    """A wheel node at its centre: a tyre with a rim on the outer face, turning about x."""
    n = Node(name, tuple(centre[i] - parent_origin[i] for i in range(3)))
    out = 1 if centre[0] > 0 else -1
    n.paint.cylinder((0, 0, 0), radius, width, TYRE, axis="x", segments=8)
    # The hub on the outer face, and a spoke across it so a turning wheel is seen to turn.
    x = out * (width / 2 + 0.005)
    hub = [(x, radius * 0.6 * math.cos(a), radius * 0.6 * math.sin(a))
           for a in (2 * math.pi * k / 6 for k in range(6))]
    n.paint.face(hub if out > 0 else list(reversed(hub)), RIM, (out, 0, 0))
    n.paint.panel((x + out * 0.005, 0, 0), (radius * 0.22, radius * 1.1),
                  "+x" if out > 0 else "-x", BUMPER)
    return n


def door_places(kind):
    """Where the doors on the bus's right side (+x) stand along it, front to back: the front
    door by the driver, where passengers board; a middle one over the bus's centre, which those
    set down at a drop-off step out of; one more behind the rear wheels on the articulated bus.
    The coach has the front door only. tools/make_levels.py puts the boarding volume and the
    passengers' places at the bus by these."""
    k = KINDS[kind]
    front = k["length"] / 2 - (1.0 if k.get("nose") else 0.0) - 1.1
    if k.get("tall_windows"):
        return [front]
    return [front, 0.0] + ([-k["length"] / 2 + 1.4] if k.get("joint") else [])


def bus_doors(kind):
    """How many doors the bus has on its right side (door_0 at the front)."""
    return len(door_places(kind))


def bus(kind):
    k = KINDS[kind]
    root = Node(kind)
    body_at = (0, BOTTOM, 0)
    body = root.add(Node("body", body_at))
    b = Mesh()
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
    # Wheel arches: dark boxes the wheels turn in.
    for x, z, _steered in BUS_WHEELS:
        side = 1 if x > 0 else -1
        b.box((side * (WIDTH / 2 - 0.2), BOTTOM + 0.05, z), (0.44, 0.3, 1.3), DARK)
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
    # Doors on the right side (+x), where door_places() has them. Each is a dark doorway with
    # two leaves hinged at its outer edges.
    door_h = min(2.1, deck_h * 0.92) if decks == 1 else 2.1
    for n, z in enumerate(door_places(kind)):
        b.box((WIDTH / 2 + 0.01, BOTTOM + door_h / 2 + 0.05, z), (0.02, door_h, 1.12), "#10161c")
        for leaf, edge in (("a", 1), ("b", -1)):
            hinge = (WIDTH / 2 + 0.04, BOTTOM + 0.05, z + edge * 0.56)
            node = child(body, "door_%d_%s" % (n, leaf), hinge, body_at)
            m = Mesh()
            m.box((0, door_h / 2, -edge * 0.275), (0.04, door_h, 0.54), "#3b4d5e")
            m.box((0.01, door_h * 0.58, -edge * 0.275), (0.04, door_h * 0.62, 0.42), "#5d7d96")
            m.box((0.02, door_h / 2, -edge * 0.5), (0.04, door_h, 0.05), DARK)
            node.paint = m
    # Bumpers front and back.
    b.box((0, BOTTOM + 0.12, front + 0.08), (WIDTH + 0.05, 0.3, 0.18), BUMPER)
    b.box((0, BOTTOM + 0.12, back - 0.08), (WIDTH + 0.05, 0.3, 0.18), BUMPER)
    # Lamps as they look when off; the lit ones are hidden nodes just in front of them.
    brake, reverse = Mesh(), Mesh()
    indicators = {-1: Mesh(), 1: Mesh()}
    for side in (-1, 1):
        b.box((side * 0.85, BOTTOM + 0.45, front + 0.02), (0.45, 0.22, 0.05), HEAD)
        b.box((side * 1.13, BOTTOM + 0.45, front + 0.02), (0.14, 0.22, 0.05), INDICATOR_OFF)
        b.box((side * 0.95, BOTTOM + 0.55, back - 0.02), (0.35, 0.3, 0.05), BRAKE_OFF)
        b.box((side * 0.95, BOTTOM + 0.85, back - 0.02), (0.35, 0.16, 0.05), INDICATOR_OFF)
        b.box((side * 0.5, BOTTOM + 0.55, back - 0.02), (0.22, 0.2, 0.05), REVERSE_OFF)
        brake.box((side * 0.95, BOTTOM + 0.55, back - 0.05), (0.37, 0.32, 0.04), BRAKE_ON)
        reverse.box((side * 0.5, BOTTOM + 0.55, back - 0.05), (0.24, 0.22, 0.04), REVERSE_ON)
        ind = indicators[side]
        ind.box((side * 1.13, BOTTOM + 0.45, front + 0.05), (0.16, 0.24, 0.04), INDICATOR_ON)
        ind.box((side * 0.95, BOTTOM + 0.85, back - 0.05), (0.37, 0.18, 0.04), INDICATOR_ON)
        ind.box((side * (WIDTH / 2 + 0.02), BOTTOM + 0.9, cab_front - 0.4), (0.04, 0.12, 0.3),
                INDICATOR_ON)
    for name, mesh in (("brake_lamps", brake), ("reverse_lamps", reverse),
                       ("indicator_left", indicators[-1]), ("indicator_right", indicators[1])):
        child(body, name, body_at, body_at, hidden=True).lamp = shifted(mesh, body_at)
    # The destination sign over the windscreen, lit.
    sign = Mesh()
    sign.box((0, top - 0.22, cab_front + 0.03), (2.0, 0.32, 0.05), SIGN)
    # The roof and what stands on it.
    b.box((0, top + 0.05, -nose / 2), (WIDTH - 0.1, 0.1, length - nose - 0.4), ROOF)
    if k.get("joint"):
        # The turntable joint: a dark bellows ring round the body a third from the back.
        z = back + length * 0.36
        b.box((0, BOTTOM + h / 2, z), (WIDTH + 0.06, h - 0.1, 0.7), DARK)
        for r in range(3):
            b.box((0, BOTTOM + h / 2, z - 0.25 + r * 0.25), (WIDTH + 0.09, h - 0.2, 0.06), BUMPER)
    roof_top = top + 0.1
    if k.get("battery"):
        b.box((0, top + 0.25, 0), (WIDTH - 0.5, 0.35, length * 0.5), "#c9d1d9")
        b.box((0, BOTTOM + 1.5, front + 0.02), (WIDTH * 0.9, 0.08, 0.04), "#4fd1ff")
        roof_top = top + 0.43
    elif kind == "bus_coach":
        b.box((0, top + 0.12, -length * 0.2), (WIDTH - 0.6, 0.18, 2.5), "#aab4bf")
    else:
        b.box((0, top + 0.15, back + 2.0), (1.6, 0.25, 1.6), "#b7c0c9")  # air conditioning
    body.paint = shifted(b, body_at)
    body.lamp = shifted(sign, body_at)
    snow = child(body, "roof_snow", body_at, body_at, hidden=True)
    s = Mesh()
    s.box((0, roof_top + 0.07, -nose / 2), (WIDTH - 0.2, 0.14, length - nose - 0.8), SNOW,
          skip=("-y",))
    snow.paint = shifted(s, body_at)
    for (x, z, steered), name in zip(BUS_WHEELS, ("wheel_fl", "wheel_fr", "wheel_rl", "wheel_rr")):
        root.add(wheel(name, (x, BUS_WHEEL_RADIUS, z), BUS_WHEEL_RADIUS, 0.4, (0, 0, 0)))
    return root


def bus_body(kind):
    """The bus as one mesh in its own space, as it stands (what hidden nodes and the wheels
    leave): for pictures drawn from the model (tools/make_ui_pictures.py)."""
    out = Mesh()

    def add(node, at):
        at = tuple(at[i] + node.translation[i] for i in range(3))
        if node.hidden or node.name.startswith("wheel_"):
            return
        for mesh in (node.paint, node.lamp):
            base = len(out.positions)
            out.positions += [tuple(p[i] + at[i] for i in range(3)) for p in mesh.positions]
            out.normals += mesh.normals
            out.colours += mesh.colours
            out.indices += [base + i for i in mesh.indices]
        for c in node.children:
            add(c, at)

    add(bus(kind), (0, 0, 0))
    return out


# --- Cars ------------------------------------------------------------------------------------

CAR_WHEEL_RADIUS = 0.33


def extrude(mesh, profile, half_width, colour, side_colour=None):
    """A convex side profile [(z, y), ...] (anticlockwise with z to the right and y up) made
    solid across x."""
    profile = list(reversed(profile))
    left = [(-half_width, y, z) for z, y in profile]
    right = [(half_width, y, z) for z, y in profile]
    mesh.face(list(reversed(left)), side_colour or colour, (-1, 0, 0))
    mesh.face(right, side_colour or colour, (1, 0, 0))
    n = len(profile)
    for k in range(n):
        a, b = right[k], right[(k + 1) % n]
        c, d = left[(k + 1) % n], left[k]
        mesh.face([b, a, d, c], colour)


def car_shape(kind):
    """A car kind's side profiles (z, y in the body's space): the lower body and the cabin,
    anticlockwise from the back of the floor; its wheels' z, length and half width."""
    if kind == "hatchback":
        return ([(-1.85, 0.25), (1.9, 0.25), (1.95, 0.6), (1.2, 0.85), (-1.85, 0.9)],
                [(-1.8, 0.88), (0.95, 0.88), (0.1, 1.42), (-1.6, 1.45)], (1.2, -1.2), 3.8, 0.88)
    if kind == "van":
        return ([(-2.3, 0.25), (2.3, 0.25), (2.35, 0.7), (1.9, 1.0), (-2.3, 1.0)],
                [(-2.28, 0.98), (1.85, 0.98), (1.2, 1.95), (-2.25, 2.0)], (1.5, -1.5), 4.6, 0.95)
    # saloon
    return ([(-2.15, 0.3), (2.15, 0.25), (2.2, 0.6), (1.35, 0.85), (-1.45, 0.88), (-2.2, 0.8)],
            [(-1.4, 0.86), (1.0, 0.86), (0.35, 1.38), (-0.95, 1.4)], (1.35, -1.35), 4.4, 0.88)


def car(row):
    kind = row["kind"]
    paint = row["paint"]
    root = Node(row["name"])
    body_at = (0, CAR_WHEEL_RADIUS, 0)
    body = root.add(Node("body", body_at))
    b, lamps = Mesh(), Mesh()
    lower, cabin, wheel_z, length, hw = car_shape(kind)
    extrude(b, lower, hw, paint)
    if row.get("stripe"):
        b.box((0, 0.55, 0), (hw * 2 + 0.02, 0.22, length * 0.7), row["stripe"])
    # The cabin: glass all round, then the roof and pillars in the body's colour.
    extrude(b, cabin, hw - 0.08, GLASS)
    z0, z1 = cabin[0][0], cabin[1][0]
    roof_y = max(y for _z, y in cabin)
    rz0, rz1 = cabin[3][0], cabin[2][0]
    b.box((0, roof_y + 0.03, (rz0 + rz1) / 2), ((hw - 0.06) * 2, 0.07, rz1 - rz0 + 0.1), paint)
    for z in (rz0 + 0.05, (rz0 + rz1) / 2):
        b.box((0, (0.9 + roof_y) / 2, z), ((hw - 0.06) * 2, roof_y - 0.9, 0.1), paint)
    # Bumpers, lamps and a grille.
    front, back = lower[1][0], lower[0][0]
    b.box((0, 0.3, front + 0.04), (hw * 2, 0.16, 0.1), BUMPER)
    b.box((0, 0.32, back - 0.04), (hw * 2, 0.16, 0.1), BUMPER)
    b.box((0, 0.5, front + 0.03), (0.8, 0.16, 0.04), DARK)
    for side in (-1, 1):
        lamps.box((side * (hw - 0.22), 0.55, front + 0.02), (0.3, 0.12, 0.04), HEAD)
        b.box((side * (hw - 0.2), 0.62, back - 0.02), (0.3, 0.14, 0.04), BRAKE_ON)
    # Wheel arches: dark round the top of each wheel.
    for z in wheel_z:
        for side in (-1, 1):
            b.panel((side * (hw + 0.005), 0.52, z), (0.86, 0.42), "+x" if side > 0 else "-x",
                    DARK)
    if row.get("roof_sign"):
        lamps.box((0, roof_y + 0.2, (rz0 + rz1) / 2), (0.7, 0.22, 0.3), "#fff3b0")
    if row.get("lamp_bar"):
        # The bar's housing; the flashing lamps are objects of the scene the siren switches.
        b.box((0, roof_y + 0.1, (rz0 + rz1) / 2), (1.25, 0.1, 0.36), "#222222")
    body.paint = shifted(b, body_at)
    body.lamp = shifted(lamps, body_at)
    names = ("wheel_fl", "wheel_fr", "wheel_rl", "wheel_rr")
    wx = hw - 0.08
    centres = [(-wx, CAR_WHEEL_RADIUS, wheel_z[0]), (wx, CAR_WHEEL_RADIUS, wheel_z[0]),
               (-wx, CAR_WHEEL_RADIUS, wheel_z[1]), (wx, CAR_WHEEL_RADIUS, wheel_z[1])]
    for name, c in zip(names, centres):
        root.add(wheel(name, c, CAR_WHEEL_RADIUS, 0.24, (0, 0, 0)))
    return root


def car_snow(row):
    """The snow lying on a car of the table in winter: on its roof (round a roof sign or lamp
    bar), its bonnet and its boot. The scene draws it over the car in its own white, as the
    car's paint comes from the scene's tint; a `body` node like the car's carries it."""
    lower, cabin, _wheel_z, _length, hw = car_shape(row["kind"])
    root = Node(car_snow_name(row["name"]))
    body = root.add(Node("body", (0, CAR_WHEEL_RADIUS, 0)))
    m = Mesh()
    depth, half = 0.06, hw - 0.1
    cab_back, cab_front = cabin[0][0], cabin[1][0]
    # The lower body's top edge, from the nose back, outside the cabin.
    top = lower[2:]
    for (z0, y0), (z1, y1) in zip(top, top[1:]):
        for lo, hi in ((cab_front, 99), (-99, cab_back)):
            a, b = max(min(z0, z1), lo), min(max(z0, z1), hi)
            if b - a < 0.1:
                continue
            ya = y0 + (y1 - y0) * (a - z0) / (z1 - z0)
            yb = y0 + (y1 - y0) * (b - z0) / (z1 - z0)
            extrude(m, [(a, ya), (b, yb), (b, yb + depth), (a, ya + depth)], half, SNOW)
    roof_y = max(y for _z, y in cabin) + 0.065
    rz0, rz1 = cabin[3][0], cabin[2][0]
    spans = [(rz0, rz1)]
    if row.get("roof_sign") or row.get("lamp_bar"):
        mid = (rz0 + rz1) / 2
        spans = [(rz0, mid - 0.22), (mid + 0.22, rz1)]
    for a, b in spans:
        m.box((0, roof_y + 0.025, (a + b) / 2), (half * 2, 0.05, b - a), SNOW, skip=("-y",))
    body.paint = m
    return root


def car_snow_name(car_name):
    return "snow_on_" + car_name


# --- People ----------------------------------------------------------------------------------

HIP = 0.92  # the hip joint's height: legs hang from it
PERSON_HEIGHT = HIP + 0.1 + 0.66 + 0.28  # the top of the head, as modelled


def people_rows():
    return read_table("models.json")["people"]


def person_scale(row):
    """How much the scenes scale a person's model to the row's height."""
    return round(row.get("height", PERSON_HEIGHT) / PERSON_HEIGHT, 3)


# What the people wear in winter over what their row gives: a coat (their own, or one of
# these), a scarf in their shirt's colour, a knitted cap unless they wear a hat, dark tights
# under a skirt.
WINTER_COATS = ["#8e3b46", "#2f6f8f", "#a0522d", "#5b6f2f", "#4a5a8a", "#8a7356"]
TIGHTS = "#2b2b33"


def person(row, winter=False):
    """A figure of rigid parts: hips, torso, head, arms from the shoulders, legs from the hips.
    The game swings the limbs about their joints (the walk and the step aboard). `winter`
    dresses it for the snow levels (NAME_winter)."""
    root = Node(row["name"] + ("_winter" if winter else ""))
    hips = root.add(Node("hips", (0, HIP, 0)))
    shirt, trousers, skin = row["shirt"], row["trousers"], row["skin"]
    coat = row.get("coat")
    if winter and not coat:
        coat = WINTER_COATS[sum(map(ord, row["name"])) % len(WINTER_COATS)]
    hips.paint.box((0, 0.04, 0), (0.36, 0.16, 0.22), coat or trousers)
    if row.get("skirt"):
        hips.paint.cone((0, -0.42, 0), 0.28, 0.5, trousers, segments=8, top_radius=0.17)
    torso = hips.add(Node("torso", (0, 0.1, 0)))
    torso.paint.box((0, 0.27, 0), (0.42, 0.56, 0.24), coat or shirt)
    if coat:
        torso.paint.box((0, 0.4, 0.121), (0.14, 0.28, 0.01), shirt)
        hips.paint.box((0, -0.12, 0), (0.38, 0.22, 0.24), coat)
    torso.paint.box((0, 0.6, 0), (0.12, 0.1, 0.12), skin)  # the neck
    if winter:
        torso.paint.box((0, 0.585, 0), (0.2, 0.09, 0.2), shirt)  # the scarf
        torso.paint.box((0.06, 0.42, 0.125), (0.08, 0.26, 0.02), shirt)
    if row.get("bag"):
        torso.paint.box((0, 0.3, -0.2), (0.32, 0.4, 0.16), row["bag"])
    head = torso.add(Node("head", (0, 0.66, 0)))
    head.paint.ball((0, 0.13, 0), (0.12, 0.14, 0.13), skin, segments=6, rings=4)
    head.paint.ball((0, 0.19, -0.02), (0.125, 0.09, 0.13), row["hair"], segments=6, rings=3)
    head.paint.box((0, 0.14, 0.125), (0.12, 0.03, 0.01), "#2b1d14")  # eyes, facing forward
    if row.get("hat"):
        head.paint.cylinder((0, 0.27, 0), 0.13, 0.12, row["hat"], segments=8)
        head.paint.cylinder((0, 0.215, 0.03), 0.17, 0.02, row["hat"], segments=8)
    elif winter:
        head.paint.ball((0, 0.21, -0.01), (0.135, 0.1, 0.14), shirt, segments=6, rings=3)
        head.paint.ball((0, 0.33, -0.01), (0.045, 0.04, 0.045), "#f2f2f2", segments=5, rings=3)
    for name, side in (("arm_l", -1), ("arm_r", 1)):
        arm = torso.add(Node(name, (side * 0.27, 0.52, 0)))
        arm.paint.box((0, -0.24, 0), (0.11, 0.52, 0.12), coat or shirt)
        arm.paint.box((0, -0.55, 0), (0.09, 0.12, 0.1), skin)
    for name, side in (("leg_l", -1), ("leg_r", 1)):
        leg = hips.add(Node(name, (side * 0.1, 0, 0)))
        bare = TIGHTS if winter else skin
        leg.paint.box((0, -0.43, 0), (0.15, 0.86, 0.17), trousers if not row.get("skirt")
                      else bare)
        leg.paint.box((0, -0.88, 0.05), (0.15, 0.08, 0.27), "#2b2b2b")  # the shoe
    return root


# --- Buildings -------------------------------------------------------------------------------

def building(row, snow):
    """A block of flats or offices: storeys of framed windows on every side, a base and a
    cornice, its roof of a kind, and a shop front with an awning on the ground floor (+z, the
    side that faces the street it stands on) when it has one."""
    w, d = row["width"], row["depth"]
    storeys, sh = row["storeys"], row["storey_height"]
    facade, trim = row["facade"], row["trim"]
    roof_colour = SNOW if snow else row["roof_colour"]
    top = storeys * sh
    root = Node(row["name"] + ("_snow" if snow else ""))
    m = root.paint
    m.panel((0, top, 0), (w, d), "+y", facade)
    m.box((0, 0.4, 0), (w + 0.2, 0.8, d + 0.2), trim, skip=("-y", "+y"))  # the plinth
    cols = {"x": row["windows"][0], "z": row["windows"][1]}
    sides = [("+z", (0, d / 2), w, "x"), ("-z", (0, -d / 2), w, "x"),
             ("+x", (w / 2, 0), d, "z"), ("-x", (-w / 2, 0), d, "z")]
    shop = row.get("shop")
    # Each wall is one face with the building's facade texture (tools/make_textures.py): a bay
    # of it to each window column, a storey to each storey, so the walls cost the software
    # renderer a few triangles and the windows differ from bay to bay and block to block.
    root.texture = "textures/facade_%s.png" % row["name"]
    for facing, (ox, oz), span, along in sides:
        step = span / cols[along]
        right = {"+z": 1, "-z": -1, "+x": -1, "-x": 1}[facing]  # seen from outside

        def wall(y0, y1, colour=None):
            # Corners as Mesh.panel lays them: anticlockwise seen from outside.
            us = [-span / 2, span / 2, span / 2, -span / 2]
            us = [u * right for u in us]
            ys = [y0, y0, y1, y1]
            corners = [(u, y, oz) if along == "x" else (ox, y, u) for u, y in zip(us, ys)]
            if colour:
                m.face(corners, colour)
            else:
                uvs = [((u * right + span / 2) / (step * FACADE_BAYS), -y / (sh * FACADE_STOREYS))
                       for u, y in zip(us, ys)]
                root.textured.face(corners, "#ffffff", uvs=uvs)

        if shop and facing == "+z":
            wall(0.8, sh, facade)  # behind the shop front
            wall(sh, top)
        else:
            wall(0.8, top)
    if shop:
        glass_h = sh * 0.72
        m.panel((0, 0.8 + glass_h / 2, d / 2 + 0.05), (w * 0.8, glass_h), "+z", "#3c6e8f")
        m.panel((0, 0.8 + glass_h / 2, d / 2 + 0.03), (w * 0.84, glass_h + 0.2), "+z", trim)
        for k in range(1, 4):
            m.box((-w * 0.4 + k * w * 0.2, 0.8 + glass_h / 2, d / 2 + 0.08),
                  (0.12, glass_h, 0.08), trim)
        # The awning slopes out over the pavement; the sign above it is lit.
        ay = sh + 0.1
        m.face([(-w * 0.42, ay, d / 2), (w * 0.42, ay, d / 2), (w * 0.42, ay - 0.6, d / 2 + 1.4),
                (-w * 0.42, ay - 0.6, d / 2 + 1.4)], shop)
        m.face([(w * 0.42, ay - 0.6, d / 2 + 1.4), (w * 0.42, ay, d / 2),
                (-w * 0.42, ay, d / 2), (-w * 0.42, ay - 0.6, d / 2 + 1.4)], shop)
        root.lamp.box((0, ay + 0.45, d / 2 + 0.06), (w * 0.5, 0.5, 0.06), "#fff3c4")
    roof = row["roof"]
    if roof in ("flat", "parapet", "tank"):
        m.box((0, top + 0.05, 0), (w - 0.2, 0.1, d - 0.2), roof_colour, skip=("-y",))
        if roof != "flat":
            for facing, (cx, cz, sx, sz) in (("n", (0, d / 2 - 0.2, w, 0.4)),
                                             ("s", (0, -d / 2 + 0.2, w, 0.4)),
                                             ("e", (w / 2 - 0.2, 0, 0.4, d)),
                                             ("w", (-w / 2 + 0.2, 0, 0.4, d))):
                m.box((cx, top + 0.45, cz), (sx, 0.9, sz), trim, skip=("-y",))
                if snow:
                    m.box((cx, top + 0.95, cz), (sx, 0.1, sz), SNOW, skip=("-y",))
        # Plant on the roof: an air-conditioning box and a stair head, or a water tank.
        m.box((w * 0.2, top + 0.7, -d * 0.2), (2.4, 1.4, 1.6), "#9aa3ab", skip=("-y",))
        m.box((-w * 0.25, top + 1.3, d * 0.15), (3.0, 2.6, 3.0), facade, skip=("-y",))
        if roof == "tank":
            for sx in (-1, 1):
                for sz in (-1, 1):
                    m.box((w * 0.2 + sx * 0.8, top + 1.2, d * 0.2 + sz * 0.8), (0.15, 2.4, 0.15),
                          "#5d4037")
            m.cylinder((w * 0.2, top + 3.1, d * 0.2), 1.3, 1.8, "#8d6e63", segments=10,
                       cap_colour=roof_colour if snow else "#6d4c41")
        if snow:
            m.box((w * 0.2, top + 1.45, -d * 0.2), (2.4, 0.1, 1.6), SNOW)
            m.box((-w * 0.25, top + 2.65, d * 0.15), (3.0, 0.1, 3.0), SNOW)
    elif roof == "gable":
        m.box((0, top + 0.1, 0), (w + 0.6, 0.2, d + 0.6), trim, skip=("-y",))
        m.gable((0, top + 0.2, 0), w + 0.8, d + 0.8, min(w, d) * 0.3, roof_colour, facade,
                ridge="x")
        m.box((w * 0.25, top + min(w, d) * 0.25, 0), (0.8, 2.0, 0.8), "#8a5a3b")  # chimney
    else:  # hip and mansard
        m.box((0, top + 0.1, 0), (w + 0.6, 0.2, d + 0.6), trim, skip=("-y",))
        inset = 2.5 if roof == "mansard" else 0.0
        m.hip((0, top + 0.2, 0), w + 0.8, d + 0.8, 3.2 if roof == "mansard" else min(w, d) * 0.28,
              roof_colour, inset=inset)
        if roof == "mansard":
            for k in range(-2, 3):
                # Dormer windows on the slopes.
                m.box((k * w * 0.18, top + 1.4, d / 2 - 0.6), (1.2, 1.2, 0.8), trim)
                m.panel((k * w * 0.18, top + 1.4, d / 2 - 0.19), (0.8, 0.8), "+z", "#26384a")
    return root


# --- Street furniture ------------------------------------------------------------------------

POLE = "#3b3f45"


def bus_shelter(snow):
    """A stop's shelter, open towards -x (the road when it stands on the +x side): a glass back,
    glass ends, a roof, a bench and a lit timetable panel. 1.6 m deep, 5 m long."""
    root = Node("bus_shelter" + ("_snow" if snow else ""))
    m = root.paint
    for z in (-2.45, 2.45):
        for x in (-0.7, 0.7):
            m.box((x, 1.3, z), (0.08, 2.6, 0.08), POLE)
    m.box((0.72, 1.4, 0), (0.04, 2.0, 4.8), "#9fc5e8")
    m.box((0.72, 0.2, 0), (0.06, 0.1, 4.8), POLE)
    for z in (-2.45, 2.45):
        m.box((0.2, 1.4, z), (1.0, 2.0, 0.04), "#9fc5e8")
    m.box((0, 2.68, 0), (1.8, 0.16, 5.4), "#34495e")
    if snow:
        m.box((0, 2.83, 0), (1.8, 0.14, 5.4), SNOW, skip=("-y",))
    m.box((0.35, 0.48, 0.4), (0.45, 0.06, 2.6), "#8d6e63")
    for z in (-0.8, 1.6):
        m.box((0.35, 0.23, z), (0.06, 0.46, 0.06), POLE)
    root.lamp.box((0.66, 1.5, -1.6), (0.04, 1.3, 0.9), "#eaf4ff")
    return root


def street_lamp(snow=False):
    """A lamp post with a lantern on top, 6 m; in winter a cap of snow on the lantern's hood and
    on the base."""
    root = Node("street_lamp" + ("_snow" if snow else ""))
    root.paint.box((0, 0.3, 0), (0.34, 0.6, 0.34), POLE, skip=("-y",))
    root.paint.box((0, 3.3, 0), (0.14, 5.4, 0.14), POLE, skip=("-y", "+y"))
    root.paint.cone((0, 6.35, 0), 0.34, 0.3, POLE, segments=4)
    root.lamp.cone((0, 5.75, 0), 0.2, 0.6, "#fff3c0", segments=4, top_radius=0.3)
    if snow:
        root.paint.cone((0, 6.5, 0), 0.22, 0.2, SNOW, segments=4)
        root.paint.box((0, 0.63, 0), (0.3, 0.06, 0.3), SNOW, skip=("-y",))
    return root


def bench(snow=False):
    """A park bench facing +z; in winter snow on its seat and along the top of its back."""
    root = Node("bench" + ("_snow" if snow else ""))
    m = root.paint
    for x in (-0.8, 0.8):
        m.box((x, 0.22, 0), (0.08, 0.44, 0.45), POLE, skip=("-y", "+y"))
    m.box((0, 0.46, 0), (1.9, 0.05, 0.42), "#8d6e63", skip=("-y",))
    m.box((0, 0.76, -0.24), (1.9, 0.32, 0.05), "#8d6e63", skip=("-y",))
    if snow:
        m.box((0, 0.51, 0.02), (1.8, 0.05, 0.36), SNOW, skip=("-y",))
        m.box((0, 0.94, -0.24), (1.86, 0.04, 0.07), SNOW, skip=("-y",))
    return root


def tree(kind, snow):
    """A broadleaf tree (three crowns) or a pine (three cones), 6 to 7 m, with snow when asked."""
    root = Node("tree_%s%s" % (kind, "_snow" if snow else ""))
    m = root.paint
    m.cylinder((0, 1.4, 0), 0.22, 2.8, "#6d4c2f", segments=6)
    if kind == "broadleaf":
        leaf = "#8aa37a" if snow else "#3f7d3a"
        for (x, y, z), r in (((0, 4.0, 0), 2.0), ((0.9, 3.3, 0.4), 1.4), ((-0.8, 3.5, -0.5), 1.5)):
            m.ball((x, y, z), (r, r * 0.85, r), leaf, segments=7, rings=4)
        if snow:
            m.ball((0, 5.45, 0), (1.55, 0.5, 1.55), SNOW, segments=7, rings=3)
            m.ball((0.9, 4.45, 0.4), (1.0, 0.35, 1.0), SNOW, segments=7, rings=3)
    else:
        green = "#2e5e3a"
        for k, (y, r, hgt) in enumerate(((2.0, 2.0, 2.4), (3.4, 1.6, 2.2), (4.7, 1.1, 2.0))):
            m.cone((0, y, 0), r, hgt, green, segments=8)
            if snow:
                m.cone((0, y + hgt * 0.45, 0), r * 0.58, hgt * 0.55, SNOW, segments=8)
    return root


def stop_sign(snow=False):
    """A bus-stop pole with a round plate and a timetable box; in winter snow on the plate's
    rim and the box."""
    root = Node("stop_sign" + ("_snow" if snow else ""))
    root.paint.cylinder((0, 1.5, 0), 0.05, 3.0, POLE, segments=6)
    root.paint.cylinder((0, 2.8, 0), 0.35, 0.05, "#2e86de", axis="z", segments=12,
                        cap_colour="#2e86de")
    root.paint.cylinder((0, 2.8, 0.03), 0.24, 0.02, "#ffffff", axis="z", segments=12)
    root.paint.box((0, 1.6, 0.08), (0.4, 0.55, 0.08), "#f4f4f4")
    if snow:
        root.paint.box((0, 3.16, 0), (0.3, 0.05, 0.07), SNOW, skip=("-y",))
        root.paint.box((0, 1.9, 0.08), (0.42, 0.05, 0.1), SNOW, skip=("-y",))
    return root


def road_sign():
    """A give-way sign: a pole with a triangle."""
    root = Node("road_sign")
    root.paint.cylinder((0, 1.2, 0), 0.05, 2.4, POLE, segments=6)
    root.paint.face([(-0.45, 2.55, 0.04), (0.45, 2.55, 0.04), (0, 1.8, 0.04)], "#c0392b",
                    (0, 0, 1))
    root.paint.face([(-0.32, 2.47, 0.05), (0.32, 2.47, 0.05), (0, 1.93, 0.05)], "#ffffff",
                    (0, 0, 1))
    root.paint.face([(0.45, 2.55, 0.03), (-0.45, 2.55, 0.03), (0, 1.8, 0.03)], "#9aa3ab",
                    (0, 0, -1))
    return root


def traffic_cone():
    root = Node("traffic_cone")
    root.paint.box((0, 0.02, 0), (0.42, 0.04, 0.42), "#e25a1c")
    root.paint.cone((0, 0.04, 0), 0.16, 0.66, "#ff6a1a", segments=8)
    root.paint.cone((0, 0.32, 0), 0.1, 0.12, "#f4f4f4", segments=8, top_radius=0.085)
    return root


def traffic_light_head(snow=False):
    """The housing of a three-lamp traffic light, 1 x 2.6 m, facing +z and -z: three dark lenses
    with hoods on each face (in winter snow on its top and the hoods). The lit lamps are objects
    of the scene the light switches."""
    root = Node("traffic_light_head" + ("_snow" if snow else ""))
    m = root.paint
    m.box((0, 0, 0), (1.0, 2.6, 0.5), "#1c1f24")
    m.box((0, 0, 0), (1.2, 2.8, 0.08), "#2b2f36")  # the backing board
    for y, dark in ((0.8, "#4a1512"), (0.0, "#4a3a10"), (-0.8, "#123f1c")):
        for face in (1, -1):
            disc = [(0.31 * math.cos(a), y + 0.31 * math.sin(a), face * 0.255)
                    for a in (2 * math.pi * k / 8 for k in range(8))]
            m.face(disc if face > 0 else list(reversed(disc)), dark, (0, 0, face))
            m.box((0, y + 0.34, face * 0.4), (0.7, 0.05, 0.3), "#1c1f24", skip=("-y",))
            if snow:
                m.box((0, y + 0.385, face * 0.4), (0.66, 0.04, 0.26), SNOW, skip=("-y",))
    if snow:
        m.box((0, 1.43, 0), (1.16, 0.06, 0.46), SNOW, skip=("-y",))
    return root


FURNITURE = [lambda: bus_shelter(False), lambda: bus_shelter(True), street_lamp,
             lambda: street_lamp(True), bench, lambda: bench(True),
             lambda: tree("broadleaf", False), lambda: tree("broadleaf", True),
             lambda: tree("pine", False), lambda: tree("pine", True), stop_sign,
             lambda: stop_sign(True), road_sign, traffic_cone, traffic_light_head,
             lambda: traffic_light_head(True)]


def read_table(name):
    with open(os.path.join(CONTENT, "data", name), encoding="utf-8") as f:
        return json.load(f)


def building_rows():
    return read_table("models.json")["buildings"]


def all_models():
    """Every model this tool writes, as (file name without .gltf, node tree)."""
    out = []
    for record in read_table("buses.json")["buses"]:
        name = record["model"]
        if name not in KINDS:
            raise SystemExit("make_models.py: no body for bus model %r" % name)
        out.append((name, bus(name)))
    table = read_table("models.json")
    for row in table["cars"]:
        out.append((row["name"], car(row)))
        out.append((car_snow_name(row["name"]), car_snow(row)))
    for row in table["people"]:
        out.append((row["name"], person(row)))
        out.append((row["name"] + "_winter", person(row, winter=True)))
    for row in table["buildings"]:
        for snow in (False, True):
            root = building(row, snow)
            out.append((root.name, root))
    for make in FURNITURE:
        root = make()
        out.append((root.name, root))
    return out


def showcase(names):
    """A test scene with every model on a street, for looking at them in the window:
    zorvane --scene model_showcase (a script can move its camera, docs/models.md)."""
    rows = {"bus": [], "car": [], "person": [], "building": [], "other": []}
    for name in names:
        kind = name.split("_")[0] if name.startswith(("bus_", "car_", "person_", "building_")) \
            and not name.startswith("bus_shelter") else "other"
        rows[kind].append(name)
    objects = [
        {"name": "Camera", "tag": "MainCamera", "position": [0, 6, -22],
         "rotation": [12, 0, 0], "components": [{"class": "Camera", "field_of_view": 55,
                                                 "far_clip": 600, "background": "#8ec5ee"}]},
        {"name": "Sun", "rotation": [50, 35, 0], "components": [{"class": "Light"}]},
        {"name": "ground", "components": [{"class": "Shape", "kind": "plane",
                                           "size": [600, 1, 600], "color": "#7fa35f"}]}]
    spacing = {"bus": 5, "car": 4, "person": 1.5, "building": 30, "other": 4}
    z = 0
    for kind in ("bus", "car", "person", "other", "building"):
        step = spacing[kind]
        for k, name in enumerate(rows[kind]):
            x = (k - (len(rows[kind]) - 1) / 2) * step
            comps = [{"class": "Shape", "kind": "model", "model": "models/%s.gltf" % name,
                      "color": "#ffffff", "material": "glossy" if kind in ("bus", "car") else "matte"}]
            # With their looks, so a script can open the doors or walk a person.
            if kind == "bus":
                comps.append({"class": "VehicleLooks", "doors": bus_doors(name)})
            elif kind == "person":
                comps.append({"class": "PersonLooks"})
            objects.append({"name": name, "position": [x, 0, z], "components": comps})
        # A place to look at the row from: a script moves the camera there.
        dist = {"bus": 22, "car": 12, "person": 5, "other": 14, "building": 70}[kind]
        objects.append({"name": "View_" + kind, "position": [-dist * 0.35, dist * 0.3, z - dist],
                        "rotation": [14, 18, 0]})
        # And close to the first of the row, from its front right.
        near = {"bus": 9, "car": 4, "person": 2.6, "other": 6, "building": 30}[kind]
        x0 = -(len(rows[kind]) - 1) / 2 * step
        objects.append({"name": "Close_" + kind,
                        "position": [x0 + near * 0.8, max(near * 0.45, 1.7), z + near * 0.9],
                        "rotation": [18, 222, 0]})
        objects.append({"name": "Front_" + kind, "position": [0, dist * 0.25, z + dist * 1.2],
                        "rotation": [10, 180, 0]})
        z += {"bus": 16, "car": 8, "person": 8, "other": 30, "building": 40}[kind] + dist
    return {"name": "model_showcase",
            "comment": "Generated by tools/make_models.py: every model in rows (buses, cars, "
                       "people, street furniture, buildings), for looking at them.",
            "objects": objects}


def main():
    ap = argparse.ArgumentParser(description="Writes the game's models under content/models.")
    ap.add_argument("--out", default=CONTENT, help="content folder to write into (the game's)")
    base = ap.parse_args().out
    out = os.path.join(base, "models")
    os.makedirs(out, exist_ok=True)
    models = all_models()
    for name, root in models:
        with open(os.path.join(out, name + ".gltf"), "w") as f:
            json.dump(gltf(root), f, indent=1)
            f.write("\n")
    os.makedirs(os.path.join(base, "test_scenes"), exist_ok=True)
    with open(os.path.join(base, "test_scenes", "model_showcase.json"), "w") as f:
        json.dump(showcase([n for n, _ in models]), f, indent=1)
        f.write("\n")
    print("wrote %d models to content/models" % len(models))


if __name__ == "__main__":
    main()
