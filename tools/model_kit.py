"""Building blocks of the model generators: low-poly meshes with a colour per vertex, a tree of
named nodes, and the writer of a glTF 2.0 file with its buffer embedded.

Each node has up to two meshes: "paint" (lit by the sun) and "lamp" (material "lamp", drawn at
full brightness: head lamps, lit windows, beacons), and a third, "textured", whose faces carry
texture coordinates into the PNG picture its `texture` names (a content path, such as
"textures/facade_building_0.png", written into the file relative to the models folder). A node with extras {"hidden": true} is not
drawn until the game shows it (the lit brake lamps, snow on a roof). The game moves nodes by name
(docs/models.md), so a node's origin is its pivot: a wheel's centre, a door's hinge, a hip.
"""

import base64
import math
import struct


def rgb(hex_colour):
    h = hex_colour.lstrip("#")
    # sRGB to linear, as glTF colours are linear.
    return tuple(round((int(h[i:i + 2], 16) / 255.0) ** 2.2, 5) for i in (0, 2, 4))


def _norm(v):
    n = math.sqrt(sum(c * c for c in v)) or 1.0
    return tuple(c / n for c in v)


def _cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def _sub(a, b):
    return tuple(x - y for x, y in zip(a, b))


class Mesh:
    def __init__(self):
        self.positions, self.normals, self.colours, self.indices = [], [], [], []
        self.uvs = []  # a texture coordinate pair a corner, on textured meshes only

    def __bool__(self):
        return bool(self.indices)

    def face(self, corners, colour, normal=None, uvs=None):
        """A flat polygon (3 or more corners, anticlockwise seen from outside); `uvs`, one pair
        a corner, on a textured mesh."""
        if normal is None:
            normal = _norm(_cross(_sub(corners[1], corners[0]), _sub(corners[2], corners[0])))
        c = rgb(colour)
        base = len(self.positions)
        for p in corners:
            self.positions.append(tuple(float(x) for x in p))
            self.normals.append(normal)
            self.colours.append(c)
        if uvs is not None:
            self.uvs += [tuple(float(x) for x in uv) for uv in uvs]
        for k in range(1, len(corners) - 1):
            self.indices += [base, base + k, base + k + 1]

    def box(self, centre, size, colour, skip=()):
        """An axis-aligned box; `skip` leaves faces out ("-y" for one standing on the ground)."""
        cx, cy, cz = centre
        hx, hy, hz = (s / 2 for s in size)
        faces = {"+x": ((1, 0, 0), [(1, -1, 1), (1, -1, -1), (1, 1, -1), (1, 1, 1)]),
                 "-x": ((-1, 0, 0), [(-1, -1, -1), (-1, -1, 1), (-1, 1, 1), (-1, 1, -1)]),
                 "+y": ((0, 1, 0), [(-1, 1, 1), (1, 1, 1), (1, 1, -1), (-1, 1, -1)]),
                 "-y": ((0, -1, 0), [(-1, -1, -1), (1, -1, -1), (1, -1, 1), (-1, -1, 1)]),
                 "+z": ((0, 0, 1), [(-1, -1, 1), (1, -1, 1), (1, 1, 1), (-1, 1, 1)]),
                 "-z": ((0, 0, -1), [(1, -1, -1), (-1, -1, -1), (-1, 1, -1), (1, 1, -1)])}
        for key, (normal, corners) in faces.items():
            if key in skip:
                continue
            self.face([(cx + sx * hx, cy + sy * hy, cz + sz * hz) for sx, sy, sz in corners],
                      colour, normal)

    def panel(self, centre, size, facing, colour):
        """One face of a box only: a window or a sign on a wall. `facing` is "+x", "-z", ...;
        `size` is its width and height as seen from the front."""
        w, h = size[0] / 2, size[1] / 2
        cx, cy, cz = centre
        if facing == "+z":
            corners = [(cx - w, cy - h, cz), (cx + w, cy - h, cz), (cx + w, cy + h, cz),
                       (cx - w, cy + h, cz)]
        elif facing == "-z":
            corners = [(cx + w, cy - h, cz), (cx - w, cy - h, cz), (cx - w, cy + h, cz),
                       (cx + w, cy + h, cz)]
        elif facing == "+x":
            corners = [(cx, cy - h, cz + w), (cx, cy - h, cz - w), (cx, cy + h, cz - w),
                       (cx, cy + h, cz + w)]
        elif facing == "-x":
            corners = [(cx, cy - h, cz - w), (cx, cy - h, cz + w), (cx, cy + h, cz + w),
                       (cx, cy + h, cz - w)]
        else:  # "+y": lying flat, width along x and "height" along z
            corners = [(cx - w, cy, cz + h), (cx + w, cy, cz + h), (cx + w, cy, cz - h),
                       (cx - w, cy, cz - h)]
        self.face(corners, colour)

    def cylinder(self, centre, radius, length, colour, axis="y", segments=10, cap_colour=None):
        """A cylinder with flat ends along x, y or z, shaded smooth round its side."""
        ring = [(math.cos(2 * math.pi * k / segments), math.sin(2 * math.pi * k / segments))
                for k in range(segments)]

        def at(a, b, t):
            # (a, b) round the axis, t along it
            if axis == "x":
                return (centre[0] + t, centre[1] + a * radius, centre[2] + b * radius)
            if axis == "z":
                return (centre[0] + a * radius, centre[1] + b * radius, centre[2] + t)
            return (centre[0] + a * radius, centre[1] + t, centre[2] + b * radius)

        def direction(a, b):
            p, o = at(a, b, 0), at(0, 0, 0)
            return _norm(_sub(p, o))

        c = rgb(colour)
        half = length / 2
        for k in range(segments):
            a0, b0 = ring[k]
            a1, b1 = ring[(k + 1) % segments]
            base = len(self.positions)
            quad = [(at(a0, b0, -half), direction(a0, b0)), (at(a1, b1, -half), direction(a1, b1)),
                    (at(a1, b1, half), direction(a1, b1)), (at(a0, b0, half), direction(a0, b0))]
            for p, n in quad:
                self.positions.append(p)
                self.normals.append(n)
                self.colours.append(c)
            # Wind outward whichever way the axis runs.
            n_face = _norm(_cross(_sub(quad[1][0], quad[0][0]), _sub(quad[2][0], quad[0][0])))
            if sum(x * y for x, y in zip(n_face, quad[0][1])) >= 0:
                self.indices += [base, base + 1, base + 2, base, base + 2, base + 3]
            else:
                self.indices += [base, base + 2, base + 1, base, base + 3, base + 2]
        cap = cap_colour or colour
        for t in (-half, half):
            pts = [at(a, b, t) for a, b in ring]
            outward = _norm(_sub(at(0, 0, t), at(0, 0, -t)))
            n = _norm(_cross(_sub(pts[1], pts[0]), _sub(pts[2], pts[0])))
            if sum(x * y for x, y in zip(n, outward)) < 0:
                pts.reverse()
            self.face(pts, cap, outward)

    def cone(self, base, radius, height, colour, segments=8, top_radius=0.0):
        """An upright cone (or a frustum with `top_radius`) standing on `base`."""
        bx, by, bz = base
        ring = [(math.cos(2 * math.pi * k / segments), math.sin(2 * math.pi * k / segments))
                for k in range(segments)]
        for k in range(segments):
            a0, b0 = ring[k]
            a1, b1 = ring[(k + 1) % segments]
            p0 = (bx + a0 * radius, by, bz + b0 * radius)
            p1 = (bx + a1 * radius, by, bz + b1 * radius)
            if top_radius > 0:
                q1 = (bx + a1 * top_radius, by + height, bz + b1 * top_radius)
                q0 = (bx + a0 * top_radius, by + height, bz + b0 * top_radius)
                self.face([p0, q0, q1, p1], colour)
            else:
                self.face([p0, (bx, by + height, bz), p1], colour)
        pts = [(bx + a * radius, by, bz + b * radius) for a, b in ring]
        self.face(pts, colour, (0, -1, 0))
        if top_radius > 0:
            top = [(bx + a * top_radius, by + height, bz + b * top_radius) for a, b in ring]
            top.reverse()
            self.face(top, colour, (0, 1, 0))

    def ball(self, centre, radii, colour, segments=8, rings=5):
        """A low-poly ellipsoid, shaded smooth."""
        c = rgb(colour)
        base = len(self.positions)
        for r in range(rings + 1):
            phi = math.pi * r / rings
            for s in range(segments + 1):
                theta = 2 * math.pi * s / segments
                n = (math.sin(phi) * math.cos(theta), math.cos(phi), math.sin(phi) * math.sin(theta))
                self.positions.append(tuple(centre[i] + radii[i] * n[i] for i in range(3)))
                self.normals.append(_norm((n[0] / radii[0], n[1] / radii[1], n[2] / radii[2])))
                self.colours.append(c)
        for r in range(rings):
            for s in range(segments):
                a = base + r * (segments + 1) + s
                b = a + segments + 1
                self.indices += [a, a + 1, b + 1, a, b + 1, b]

    def gable(self, base, width, depth, height, colour, end_colour=None, ridge="x"):
        """A pitched roof on a rectangle (x width, z depth) at height base[1], its ridge along x
        or z, with the gable ends in `end_colour`."""
        bx, by, bz = base
        w, d = width / 2, depth / 2
        end = end_colour or colour
        if ridge == "x":
            r0, r1 = (bx - w, by + height, bz), (bx + w, by + height, bz)
            self.face([(bx - w, by, bz + d), (bx + w, by, bz + d), r1, r0], colour)
            self.face([(bx + w, by, bz - d), (bx - w, by, bz - d), r0, r1], colour)
            self.face([(bx + w, by, bz + d), (bx + w, by, bz - d), r1], end)
            self.face([(bx - w, by, bz - d), (bx - w, by, bz + d), r0], end)
        else:
            r0, r1 = (bx, by + height, bz - d), (bx, by + height, bz + d)
            self.face([(bx + w, by, bz + d), (bx + w, by, bz - d), r0, r1], colour)
            self.face([(bx - w, by, bz - d), (bx - w, by, bz + d), r1, r0], colour)
            self.face([(bx - w, by, bz + d), (bx + w, by, bz + d), r1], end)
            self.face([(bx + w, by, bz - d), (bx - w, by, bz - d), r0], end)

    def hip(self, base, width, depth, height, colour, inset=0.0):
        """A hipped roof: four slopes up to a point, or to a flat top `inset` in from the eaves
        (a mansard)."""
        bx, by, bz = base
        w, d = width / 2, depth / 2
        iw, idp = max(w - (inset or w), 0.0), max(d - (inset or d), 0.0)
        top = by + height
        lo = [(bx - w, by, bz + d), (bx + w, by, bz + d), (bx + w, by, bz - d), (bx - w, by, bz - d)]
        hi = [(bx - iw, top, bz + idp), (bx + iw, top, bz + idp), (bx + iw, top, bz - idp),
              (bx - iw, top, bz - idp)]
        for k in range(4):
            a, b = lo[k], lo[(k + 1) % 4]
            c, e = hi[(k + 1) % 4], hi[k]
            if c == e:
                self.face([a, b, c], colour)
            else:
                self.face([a, b, c, e], colour)
        if iw > 0 and idp > 0:
            self.face(hi, colour, (0, 1, 0))


def quat_y(degrees):
    a = math.radians(degrees) / 2
    return (0.0, round(math.sin(a), 6), 0.0, round(math.cos(a), 6))


class Node:
    def __init__(self, name, translation=(0, 0, 0), rotation=None, hidden=False):
        self.name = name
        self.translation = tuple(translation)
        self.rotation = rotation
        self.hidden = hidden
        self.paint, self.lamp = Mesh(), Mesh()
        self.textured, self.texture = Mesh(), None
        self.children = []

    def add(self, child):
        self.children.append(child)
        return child


def _walk(node, out):
    out.append(node)
    for c in node.children:
        _walk(c, out)


def gltf(root):
    """The glTF 2.0 document of a node tree, its one buffer embedded."""
    order = []
    _walk(root, order)
    index = {id(n): k for k, n in enumerate(order)}
    blob = bytearray()
    views, accessors, meshes, nodes = [], [], [], []
    textures = []  # content paths, in the order of their materials after paint and lamp

    def put(data, target):
        while len(blob) % 4:
            blob.append(0)
        views.append({"buffer": 0, "byteOffset": len(blob), "byteLength": len(data),
                      "target": target})
        blob.extend(data)
        return len(views) - 1

    def r(v):
        return round(v, 5)

    for n in order:
        prims = []
        meshes_of = [(0, n.paint), (1, n.lamp)]
        if n.textured:
            if n.texture not in textures:
                textures.append(n.texture)
            meshes_of.append((2 + textures.index(n.texture), n.textured))
        for material, mesh in meshes_of:
            if not mesh:
                continue
            count = len(mesh.positions)
            wide = count > 65535
            pos = put(b"".join(struct.pack("<3f", *p) for p in mesh.positions), 34962)
            lo = [min(p[i] for p in mesh.positions) for i in range(3)]
            hi = [max(p[i] for p in mesh.positions) for i in range(3)]
            accessors.append({"bufferView": pos, "componentType": 5126, "count": count,
                              "type": "VEC3", "min": [r(v) for v in lo],
                              "max": [r(v) for v in hi]})
            nrm = put(b"".join(struct.pack("<3f", *v) for v in mesh.normals), 34962)
            accessors.append({"bufferView": nrm, "componentType": 5126, "count": count,
                              "type": "VEC3"})
            col = put(b"".join(struct.pack("<3f", *c) for c in mesh.colours), 34962)
            accessors.append({"bufferView": col, "componentType": 5126, "count": count,
                              "type": "VEC3"})
            fmt = "<I" if wide else "<H"
            idx = put(b"".join(struct.pack(fmt, i) for i in mesh.indices), 34963)
            accessors.append({"bufferView": idx, "componentType": 5125 if wide else 5123,
                              "count": len(mesh.indices), "type": "SCALAR"})
            a = len(accessors) - 4
            attributes = {"POSITION": a, "NORMAL": a + 1, "COLOR_0": a + 2}
            if material >= 2:
                uv = put(b"".join(struct.pack("<2f", *t) for t in mesh.uvs), 34962)
                accessors.append({"bufferView": uv, "componentType": 5126, "count": count,
                                  "type": "VEC2"})
                attributes["TEXCOORD_0"] = len(accessors) - 1
            prims.append({"attributes": attributes, "indices": a + 3, "material": material,
                          "mode": 4})
        entry = {"name": n.name}
        if any(n.translation):
            entry["translation"] = [r(v) for v in n.translation]
        if n.rotation:
            entry["rotation"] = list(n.rotation)
        if prims:
            entry["mesh"] = len(meshes)
            meshes.append({"name": n.name, "primitives": prims})
        if n.children:
            entry["children"] = [index[id(c)] for c in n.children]
        if n.hidden:
            entry["extras"] = {"hidden": True}
        nodes.append(entry)
    while len(blob) % 4:
        blob.append(0)
    materials = [{"name": "paint", "pbrMetallicRoughness": {"metallicFactor": 0}},
                 {"name": "lamp", "emissiveFactor": [1, 1, 1],
                  "pbrMetallicRoughness": {"metallicFactor": 0}}]
    for k, path in enumerate(textures):
        materials.append({"name": path.rsplit("/", 1)[-1].split(".")[0],
                          "pbrMetallicRoughness": {"metallicFactor": 0,
                                                   "baseColorTexture": {"index": k}}})
    document = {
        "asset": {"version": "2.0", "generator": "Zorvane tools/make_models.py"},
        "scene": 0, "scenes": [{"nodes": [0]}],
        "nodes": nodes, "meshes": meshes,
        "materials": materials,
        "accessors": accessors, "bufferViews": views,
        "buffers": [{"byteLength": len(blob), "uri": "data:application/octet-stream;base64,"
                     + base64.b64encode(bytes(blob)).decode("ascii")}],
    }
    if textures:
        # Image URIs are relative to the model file, which lies in the content's models folder.
        document["images"] = [{"uri": "../" + path} for path in textures]
        document["textures"] = [{"source": k} for k in range(len(textures))]
    return document
