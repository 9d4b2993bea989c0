#!/usr/bin/env python3
"""Draws the interface pictures under content/ui/ as PNG files (standard library only):

  icon_*.png     pause, sound and music on and off, settings, back, coins, lock, star, home,
                 restart, bus, gift, steering wheel, tilt
  avatar_N.png   the five driver portraits of the profile panel
  rival_N.png    the eight portraits of the race's rivals
  loading.png    the window's loading frame: the game's icon and name on the start screen's
                 colour (the window is cleared to its top-left pixel around it)
  bus_N.png      a picture of bus N of content/data/buses.json, drawn from the same boxes as
                 its glTF body (tools/make_models.py) at a three-quarter view from the front

Every shape is sampled SS x SS times per pixel for smooth edges. Scenes name the files in an
Image's "sprite" ("ui/icon_coins.png"); `zorvane --validate` checks that each exists and decodes.
Run it after changing this file, the bus table or the bus bodies:

    python3 tools/make_ui_pictures.py [--out CONTENT_DIR]
"""

import argparse
import math
import os

import make_icon
import make_models
from make_icon import png
from scene_kit import ACCENT, BACKDROP, CONTENT, bus_records

SS = 3  # samples per pixel along each axis (the bus pictures take fewer: they are larger)


def hex_rgb(h):
    h = h.lstrip("#")
    return tuple(int(h[i:i + 2], 16) for i in (0, 2, 4))


class Picture:
    """A w x h RGBA picture painted at SS x SS samples a pixel, shapes over shapes."""

    def __init__(self, w, h, ss=SS):
        self.w, self.h, self.ss = w, h, ss
        self.sw, self.sh = w * ss, h * ss
        self.px = [None] * (self.sw * self.sh)  # (r, g, b, a) per sample, None: see-through
        self.depth = None  # per sample, once triangles are drawn: the nearest z so far

    def paint(self, inside, box, colour, alpha=1.0):
        """Covers every sample whose centre (in 0..w, 0..h units, y down) `inside` accepts."""
        x0, y0, x1, y1 = box
        c = hex_rgb(colour) if isinstance(colour, str) else colour
        ss = self.ss
        sx0, sy0 = max(0, int(x0 * ss)), max(0, int(y0 * ss))
        sx1, sy1 = min(self.sw, int(math.ceil(x1 * ss)) + 1), min(self.sh, int(math.ceil(y1 * ss)) + 1)
        for sy in range(sy0, sy1):
            y = (sy + 0.5) / ss
            row = sy * self.sw
            for sx in range(sx0, sx1):
                x = (sx + 0.5) / ss
                if not inside(x, y):
                    continue
                self.put(row + sx, c, alpha)

    def put(self, i, c, alpha):
        old = self.px[i]
        if old is None or alpha >= 1:
            self.px[i] = (c[0], c[1], c[2], alpha)
            return
        a = alpha + old[3] * (1 - alpha)
        mix = [(c[k] * alpha + old[k] * old[3] * (1 - alpha)) / a for k in range(3)]
        self.px[i] = (mix[0], mix[1], mix[2], a)

    def rect(self, x0, y0, x1, y1, colour, r=0.0, alpha=1.0):
        def inside(x, y):
            dx = max(x0 + r - x, 0, x - (x1 - r))
            dy = max(y0 + r - y, 0, y - (y1 - r))
            return dx * dx + dy * dy <= r * r
        self.paint(inside, (x0, y0, x1, y1), colour, alpha)

    def ellipse(self, cx, cy, rx, ry, colour, alpha=1.0):
        self.paint(lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1,
                   (cx - rx, cy - ry, cx + rx, cy + ry), colour, alpha)

    def circle(self, cx, cy, r, colour, alpha=1.0):
        self.ellipse(cx, cy, r, r, colour, alpha)

    def ring(self, cx, cy, r0, r1, colour, start=0.0, end=360.0):
        """The band between radii r0 and r1, from angle `start` to `end` (degrees, 0 right,
        clockwise on the picture)."""
        def inside(x, y):
            d = math.hypot(x - cx, y - cy)
            if d < r0 or d > r1:
                return False
            a = math.degrees(math.atan2(y - cy, x - cx)) % 360
            return start <= a <= end if start <= end else (a >= start or a <= end)
        self.paint(inside, (cx - r1, cy - r1, cx + r1, cy + r1), colour)

    def polygon(self, points, colour, alpha=1.0):
        xs, ys = [p[0] for p in points], [p[1] for p in points]
        n = len(points)

        def inside(x, y):
            hit = False
            j = n - 1
            for i in range(n):
                xi, yi = points[i]
                xj, yj = points[j]
                if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                    hit = not hit
                j = i
            return hit
        self.paint(inside, (min(xs), min(ys), max(xs), max(ys)), colour, alpha)

    def line(self, x0, y0, x1, y1, width, colour):
        dx, dy = x1 - x0, y1 - y0
        length = math.hypot(dx, dy) or 1
        nx, ny = -dy / length * width / 2, dx / length * width / 2
        self.polygon([(x0 + nx, y0 + ny), (x1 + nx, y1 + ny), (x1 - nx, y1 - ny),
                      (x0 - nx, y0 - ny)], colour)
        self.circle(x0, y0, width / 2, colour)
        self.circle(x1, y1, width / 2, colour)

    def triangle(self, pts, colour):
        """A triangle of (x, y, z) corners (x, y in pixels, y down; larger z nearer), kept only
        where it is nearer than what is already there."""
        if self.depth is None:
            self.depth = [-1e30] * (self.sw * self.sh)
        ss = self.ss
        (ax, ay, az), (bx, by, bz), (cx, cy, cz) = [(x * ss, y * ss, z) for x, y, z in pts]
        area = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax)
        if abs(area) < 1e-9:
            return
        sx0, sx1 = max(0, int(min(ax, bx, cx))), min(self.sw, int(max(ax, bx, cx)) + 1)
        sy0, sy1 = max(0, int(min(ay, by, cy))), min(self.sh, int(max(ay, by, cy)) + 1)
        c = (colour[0], colour[1], colour[2], 1.0)
        for sy in range(sy0, sy1):
            y = sy + 0.5
            row = sy * self.sw
            for sx in range(sx0, sx1):
                x = sx + 0.5
                w0 = ((bx - x) * (cy - y) - (by - y) * (cx - x)) / area
                w1 = ((cx - x) * (ay - y) - (cy - y) * (ax - x)) / area
                w2 = 1 - w0 - w1
                if w0 < 0 or w1 < 0 or w2 < 0:
                    continue
                z = w0 * az + w1 * bz + w2 * cz
                if z > self.depth[row + sx]:
                    self.depth[row + sx] = z
                    self.px[row + sx] = c

    def pixels(self):
        """Averages the samples of each pixel, weighted by their cover, into 8-bit RGBA rows."""
        out = bytearray()
        ss = self.ss
        n = ss * ss
        for py in range(self.h):
            out.append(0)  # no filter
            for px in range(self.w):
                r = g = b = a = 0.0
                for sy in range(py * ss, py * ss + ss):
                    row = sy * self.sw
                    for sx in range(px * ss, px * ss + ss):
                        s = self.px[row + sx]
                        if s is None:
                            continue
                        r += s[0] * s[3]
                        g += s[1] * s[3]
                        b += s[2] * s[3]
                        a += s[3]
                if a <= 0:
                    out += b"\0\0\0\0"
                else:
                    out += bytes((min(255, int(r / a + 0.5)), min(255, int(g / a + 0.5)),
                                  min(255, int(b / a + 0.5)), min(255, int(a * 255 / n + 0.5))))
        return bytes(out)

    def save(self, path):
        with open(path, "wb") as f:
            f.write(png(self.w, self.pixels(), self.h))


# --- Icons: 96 x 96, light glyphs with a dark edge so they read on any button -----------------

ICON = 96
INK = "#ffffff"
EDGE = "#0f1d33"
GOLD = "#f5c02a"
GOLD_DARK = "#b7860b"
RED = "#e74c3c"


def speaker(p):
    p.polygon([(14, 38), (30, 38), (50, 20), (50, 76), (30, 58), (14, 58)], INK)


def icon_pause(p):
    p.rect(24, 18, 42, 78, INK, 5)
    p.rect(54, 18, 72, 78, INK, 5)


def icon_sound_on(p):
    speaker(p)
    p.ring(50, 48, 12, 19, INK, 300, 60)
    p.ring(50, 48, 26, 33, INK, 305, 55)


def icon_sound_off(p):
    speaker(p)
    p.line(60, 34, 82, 62, 8, RED)
    p.line(82, 34, 60, 62, 8, RED)


def note(p):
    p.ellipse(30, 70, 13, 10, INK)
    p.ellipse(66, 62, 13, 10, INK)
    p.rect(36, 20, 43, 70, INK)
    p.rect(72, 12, 79, 62, INK)
    p.polygon([(36, 20), (79, 12), (79, 26), (36, 34)], INK)


def icon_music_on(p):
    note(p)


def icon_music_off(p):
    note(p)
    p.line(16, 16, 82, 82, 9, RED)


def icon_settings(p):
    teeth = 8
    points = []
    for k in range(teeth * 4):
        a = math.tau * k / (teeth * 4)
        r = 40 if (k % 4) in (1, 2) else 30
        points.append((48 + r * math.cos(a), 48 + r * math.sin(a)))
    p.polygon(points, INK)
    p.circle(48, 48, 13, EDGE)


def icon_back(p):
    p.polygon([(14, 48), (46, 18), (46, 36), (82, 36), (82, 60), (46, 60), (46, 78)], INK)


def icon_coins(p):
    for k, y in enumerate((66, 54, 42)):
        p.ellipse(48, y + 8, 34, 12, GOLD_DARK)
        p.rect(14, y, 82, y + 8, GOLD_DARK)
        p.ellipse(48, y, 34, 12, GOLD)
    p.ellipse(48, 42, 22, 7, "#ffdd6b")
    p.rect(44, 38, 52, 46, GOLD_DARK, 2)


def icon_lock(p):
    p.ring(48, 40, 14, 23, "#cfd6df", 180, 360)
    p.rect(25, 38, 33, 50, "#cfd6df")
    p.rect(63, 38, 71, 50, "#cfd6df")
    p.rect(16, 46, 80, 88, GOLD, 8)
    p.circle(48, 63, 7, EDGE)
    p.rect(45, 63, 51, 77, EDGE, 2)


def star_points(cx, cy, r0, r1):
    return [(cx + (r1 if k % 2 == 0 else r0) * math.sin(math.pi * k / 5),
             cy - (r1 if k % 2 == 0 else r0) * math.cos(math.pi * k / 5)) for k in range(10)]


def icon_star(p):
    p.polygon(star_points(48, 52, 18, 44), GOLD_DARK)
    p.polygon(star_points(48, 50, 15, 38), GOLD)


def icon_home(p):
    p.polygon([(10, 50), (48, 14), (86, 50), (76, 50), (48, 24), (20, 50)], INK)
    p.polygon([(22, 48), (48, 24), (74, 48), (74, 84), (22, 84)], INK)
    p.rect(40, 58, 56, 84, EDGE, 2)
    p.rect(62, 18, 72, 36, INK)


def icon_restart(p):
    # A circular arrow: most of a ring, its head at the top pointing on round the circle.
    p.ring(48, 52, 22, 32, INK, 300, 230)
    p.polygon([(40, 6), (62, 22), (40, 38)], INK)


def icon_bus(p):
    p.rect(8, 22, 88, 72, INK, 9)
    for x in (16, 36, 56):
        p.rect(x, 30, x + 16, 46, EDGE, 2)
    p.rect(74, 30, 82, 60, EDGE, 2)  # the door
    p.circle(26, 74, 10, EDGE)
    p.circle(26, 74, 6, INK)
    p.circle(70, 74, 10, EDGE)
    p.circle(70, 74, 6, INK)


def icon_gift(p):
    p.rect(14, 42, 82, 86, RED, 4)
    p.rect(8, 30, 88, 46, "#ff6f5e", 4)
    p.rect(42, 30, 54, 86, GOLD)
    p.ellipse(36, 22, 12, 9, GOLD)
    p.ellipse(60, 22, 12, 9, GOLD)
    p.circle(48, 28, 6, GOLD_DARK)


def icon_steering(p):
    # A steering wheel: the rim, a hub and three spokes.
    p.ring(48, 48, 30, 40, INK)
    p.circle(48, 48, 10, INK)
    p.line(18, 44, 78, 44, 9, INK)
    p.line(48, 50, 48, 82, 9, INK)


def icon_tilt(p):
    # A phone turned a little, with the arcs of its swing on either side.
    c, s_ = math.cos(math.radians(20)), math.sin(math.radians(20))
    corners = [(-14, -28), (14, -28), (14, 28), (-14, 28)]
    p.polygon([(48 + x * c - y * s_, 50 + x * s_ + y * c) for x, y in corners], INK)
    inner = [(-9, -20), (9, -20), (9, 20), (-9, 20)]
    p.polygon([(48 + x * c - y * s_, 50 + x * s_ + y * c) for x, y in inner], EDGE)
    p.ring(48, 50, 38, 44, INK, 200, 245)
    p.ring(48, 50, 38, 44, INK, 20, 65)


ICONS = {name[5:]: fn for name, fn in globals().items() if name.startswith("icon_")}


def outlined(draw):
    """The glyph over a soft dark copy of itself a little down and right: it stands out on a
    light button and on a dark one."""
    shadow = Picture(ICON, ICON)
    draw(shadow)
    glyph = Picture(ICON, ICON)
    draw(glyph)
    out = Picture(ICON, ICON)
    off = 2 * out.ss
    for sy in range(out.sh):
        for sx in range(out.sw):
            s = shadow.px[(sy - off) * out.sw + sx - off] if sy >= off and sx >= off else None
            if s is not None:
                out.px[sy * out.sw + sx] = (15, 29, 51, 0.45)
            g = glyph.px[sy * out.sw + sx]
            if g is not None:
                out.put(sy * out.sw + sx, g[:3], g[3])
    return out


# --- Avatars: 128 x 128 portraits on a round tile of the avatar's colour ----------------------

AVATAR = 128
# Tile colour (the profile panel's avatar colours), skin, hair, hair style, shirt.
AVATARS = [
    ("#e67e22", "#f1c27d", "#4a2c17", "short", "#2e86de"),
    ("#16a085", "#8d5524", "#1b1b1b", "long", "#f5a623"),
    ("#8e44ad", "#ffdbac", "#c0392b", "bun", "#27ae60"),
    ("#d35400", "#c68642", "#2c2c2c", "cap", "#34495e"),
    ("#2980b9", "#e0ac69", "#7f8c8d", "bald", "#c0392b"),
]
# The race's rivals, in the order of their names there (tools/make_race.py).
RIVALS = [
    ("#c0392b", "#f1c27d", "#c0392b", "long", "#2c3e50"),
    ("#2c3e50", "#ffdbac", "#d9b36c", "short", "#16a085"),
    ("#16a085", "#c68642", "#1b1b1b", "bun", "#f5a623"),
    ("#d35400", "#e0ac69", "#3b2414", "cap", "#2980b9"),
    ("#8e44ad", "#ffdbac", "#f0d58c", "long", "#c0392b"),
    ("#27ae60", "#f1c27d", "#1b1b1b", "short", "#8e44ad"),
    ("#f39c12", "#ffe0bd", "#1b1b1b", "bun", "#27ae60"),
    ("#2980b9", "#8d5524", "#1b1b1b", "bald", "#f39c12"),
]


def avatar(tile, skin, hair, style, shirt):
    p = Picture(AVATAR, AVATAR)
    c = AVATAR / 2
    p.circle(c, c, 62, tile)
    p.circle(c, c, 56, "#ffffff", 0.18)
    inside_tile = lambda x, y: (x - c) ** 2 + (y - c) ** 2 <= 62 * 62  # noqa: E731

    def clipped(draw_inside, box, colour):
        p.paint(lambda x, y: inside_tile(x, y) and draw_inside(x, y), box, colour)
    # Shoulders and shirt, cut by the tile.
    clipped(lambda x, y: ((x - c) / 46) ** 2 + ((y - 128) / 34) ** 2 <= 1, (10, 90, 118, 128), shirt)
    clipped(lambda x, y: ((x - c) / 14) ** 2 + ((y - 96) / 10) ** 2 <= 1, (50, 86, 78, 106), skin)
    p.rect(56, 74, 72, 98, skin)  # neck
    if style == "long":
        p.rect(34, 40, 94, 100, hair, 18)
    p.ellipse(c, 58, 27, 32, skin)  # face
    p.ellipse(37, 60, 5, 8, skin)
    p.ellipse(91, 60, 5, 8, skin)
    if style in ("short", "long", "bun"):
        p.ellipse(c, 38, 29, 17, hair)
        p.rect(35, 36, 43, 58, hair, 3)
        p.rect(85, 36, 93, 58, hair, 3)
    if style == "bun":
        p.circle(c, 18, 12, hair)
    if style == "cap":
        p.ellipse(c, 38, 29, 16, "#f5a623")
        p.rect(35, 38, 93, 46, "#f5a623")
        p.rect(60, 40, 104, 48, "#d68910", 4)
    if style == "bald":
        p.ellipse(37, 52, 5, 10, hair)
        p.ellipse(91, 52, 5, 10, hair)
    for x in (53, 75):  # eyes
        p.ellipse(x, 58, 4, 4.5, "#ffffff")
        p.circle(x, 59, 2.6, "#2c3e50")
    p.ring(c, 66, 9, 12, "#9b3b3b", 30, 150)  # smile
    p.ellipse(c, 66, 3, 4, "#000000", 0.12)   # nose
    return p


# --- Buses: 320 x 160 pictures of the bus bodies ----------------------------------------------

BUS_W, BUS_H = 320, 160
LIGHT = (-0.45, 0.8, 0.4)  # towards the light, in the bus's space
WHEELS = [(1.1, 3.8), (1.1, -3.2), (-1.1, 3.8), (-1.1, -3.2)]  # x, z of the wheel centres
WHEEL_R, WHEEL_Y = 0.45, 0.45


def view(yaw=58.0, pitch=14.0):
    """A rotation that looks at the bus's right side (its doors) and a little of its front, from
    a little above: view x to the right, y up, z towards the eye."""
    cy, sy = math.cos(math.radians(yaw)), math.sin(math.radians(yaw))
    cp, sp = math.cos(math.radians(pitch)), math.sin(math.radians(pitch))

    def to_view(v):
        x, y, z = v
        x, z = x * cy - z * sy, x * sy + z * cy  # turn about y
        y, z = y * cp - z * sp, y * sp + z * cp  # tip about x
        return x, y, z
    return to_view


def triangles(kind):
    """The body's triangles (three corners, a normal and an sRGB colour) and the wheels'."""
    b = make_models.bus_body(kind)
    out = []
    for t in range(0, len(b.indices), 3):
        i, j, k = b.indices[t:t + 3]
        colour = tuple(int(255 * (c ** (1 / 2.2)) + 0.5) for c in b.colours[i])
        out.append(([b.positions[i], b.positions[j], b.positions[k]], b.normals[i], colour))
    # Wheels as discs facing out from each side, a rim in each.
    for x, z in WHEELS:
        side = 1 if x > 0 else -1
        for r, colour, out_by in ((WHEEL_R, (26, 26, 26), 0.2), (WHEEL_R * 0.5, (150, 150, 156),
                                                                 0.21)):
            ring = [(x + side * out_by, WHEEL_Y + r * math.sin(a), z + r * math.cos(a))
                    for a in (math.tau * s / 16 for s in range(16))]
            centre = (x + side * out_by, WHEEL_Y, z)
            for s in range(16):
                out.append(([centre, ring[s], ring[(s + 1) % 16]], (side, 0, 0), colour))
    return out


def bus_picture(kind):
    to_view = view()
    light = to_view(LIGHT)
    ll = math.sqrt(sum(c * c for c in light))
    light = tuple(c / ll for c in light)
    tris = []
    for corners, normal, colour in triangles(kind):
        n = to_view(normal)
        if n[2] <= 0:  # faces away from the eye
            continue
        v = [to_view(c) for c in corners]
        shade = 0.55 + 0.45 * max(0.0, sum(n[k] * light[k] for k in range(3)))
        tris.append((v, tuple(min(255, c * shade) for c in colour)))
    xs = [p[0] for v, _ in tris for p in v]
    ys = [p[1] for v, _ in tris for p in v]
    margin = 8
    scale = min((BUS_W - 2 * margin) / (max(xs) - min(xs)),
                (BUS_H - 2 * margin - 12) / (max(ys) - min(ys)))
    ox = BUS_W / 2 - scale * (max(xs) + min(xs)) / 2
    oy = (BUS_H - 12) / 2 + scale * (max(ys) + min(ys)) / 2
    p = Picture(BUS_W, BUS_H, 2)
    for v, colour in tris:
        p.triangle([(ox + scale * x, oy - scale * y, z) for x, y, z in v], colour)
    # A soft ground shadow under it, drawn last behind everything (only where nothing is).
    shadow = Picture(BUS_W, BUS_H, 2)
    shadow.ellipse(BUS_W / 2, BUS_H - 18, BUS_W * 0.45, 11, "#000000", 0.3)
    for i, s in enumerate(p.px):
        if s is None:
            p.px[i] = shadow.px[i]
    return p


# --- The loading frame: the icon's bus on its tile over the game's name, on the start screen's
# navy (the startup scene's background), the name in the title's orange ------------------------

LOADING_W, LOADING_H = 480, 240
LOADING_BACK = BACKDROP
LOADING_NAME = ACCENT
# Each letter as strokes in a unit box (x right, y down).
LETTERS = {
    "Z": [(0, 0, 1, 0), (1, 0, 0, 1), (0, 1, 1, 1)],
    "R": [(0, 0, 0, 1), (0, 0, 0.72, 0), (0.72, 0, 1, 0.24), (1, 0.24, 0.72, 0.5),
          (0.72, 0.5, 0, 0.5), (0.42, 0.5, 1, 1)],
    "V": [(0, 0, 0.5, 1), (0.5, 1, 1, 0)],
    "A": [(0, 1, 0.5, 0), (0.5, 0, 1, 1), (0.24, 0.64, 0.76, 0.64)],
    "N": [(0, 1, 0, 0), (0, 0, 1, 1), (1, 1, 1, 0)],
    "E": [(0, 0, 0, 1), (0, 0, 1, 0), (0, 0.5, 0.8, 0.5), (0, 1, 1, 1)],
}


def loading_picture():
    p = Picture(LOADING_W, LOADING_H)
    p.rect(0, 0, LOADING_W, LOADING_H, LOADING_BACK)
    # The icon's tile and bus, 128 pixels a side, its colours fading top to bottom in bands.
    size, left, top = 128.0, (LOADING_W - 128) / 2, 14.0
    bands = 16
    for k in range(bands):
        t = (k + 0.5) / bands
        colour = tuple(int(a + (b - a) * t) for a, b in zip(make_icon.TILE_TOP, make_icon.TILE_BOTTOM))
        y0, y1 = top + size * (0.02 + 0.96 * k / bands), top + size * (0.02 + 0.96 * (k + 1) / bands)
        r = 0.2 * size

        def inside(x, y, y0=y0, y1=y1, r=r):
            if y < y0 or y > y1:
                return False
            x0, x1 = left + 0.02 * size, left + 0.98 * size
            t0, t1 = top + 0.02 * size, top + 0.98 * size
            dx = max(x0 + r - x, 0, x - (x1 - r))
            dy = max(t0 + r - y, 0, y - (t1 - r))
            return x0 <= x <= x1 and dx * dx + dy * dy <= r * r
        p.paint(inside, (left, y0, left + size, y1), colour)
    for shape in make_icon.SHAPES:
        if shape[0] == "rect":
            _, x0, y0, x1, y1, r, c = shape
            p.rect(left + x0 * size, top + y0 * size, left + x1 * size, top + y1 * size, c, r * size)
        else:
            _, cx, cy, r, c = shape
            p.circle(left + cx * size, top + cy * size, r * size, c)
    # The name.
    w, h, gap, stroke = 40.0, 54.0, 17.0, 11.0
    name = "ZORVANE"
    x = (LOADING_W - len(name) * w - (len(name) - 1) * gap) / 2
    y = 168.0
    for letter in name:
        if letter == "O":
            p.rect(x, y, x + w, y + h, LOADING_NAME, 19)
            p.rect(x + stroke, y + stroke, x + w - stroke, y + h - stroke, LOADING_BACK, 9)
        else:
            hw = stroke / 2
            for u0, v0, u1, v1 in LETTERS[letter]:
                p.line(x + hw + u0 * (w - stroke), y + hw + v0 * (h - stroke),
                       x + hw + u1 * (w - stroke), y + hw + v1 * (h - stroke), stroke, LOADING_NAME)
        x += w + gap
    return p


def main():
    ap = argparse.ArgumentParser(description="Draws the interface pictures into content/ui/.")
    ap.add_argument("--out", default=CONTENT, help="content folder to write into (the game's)")
    out = os.path.join(ap.parse_args().out, "ui")
    os.makedirs(out, exist_ok=True)
    made = []
    for name, draw in ICONS.items():
        made.append(("icon_%s.png" % name, outlined(draw)))
    for k, a in enumerate(AVATARS):
        made.append(("avatar_%d.png" % k, avatar(*a)))
    for k, a in enumerate(RIVALS):
        made.append(("rival_%d.png" % k, avatar(*a)))
    for k, record in enumerate(bus_records()):
        made.append(("bus_%d.png" % k, bus_picture(record["model"])))
    made.append(("loading.png", loading_picture()))
    for name, picture in made:
        picture.save(os.path.join(out, name))
        print("wrote", os.path.join(out, name))


if __name__ == "__main__":
    main()
