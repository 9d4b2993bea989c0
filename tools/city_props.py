"""City life for the career and snow levels: traffic lights at the busy intersections, waypoint
cars that stop under them at red, pedestrians on the pavements and crossings, police cars,
station doors, a depot gate and spinning props. What goes where is read from
content/data/city_props.json; this module turns it into level objects. make_levels.py calls
level_life() for each level and explosion_template() once; make_race.py calls race_life() for
each race course."""

import json
import math
import os

import make_models
import scene_kit

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PROPS_FILE = os.path.join(ROOT, "content", "data", "city_props.json")

# The models of the pedestrians and the waypoint cars (content/data/models.json).
WOMEN = [r["name"] for r in make_models.people_rows() if r["voice"] == "female"]
MEN = [r["name"] for r in make_models.people_rows() if r["voice"] != "female"]
CAR_MODELS = ["car_saloon", "car_hatchback", "car_van"]
CAR_COLOURS = ["#d35400", "#8e44ad", "#27ae60", "#c0392b", "#2980b9", "#f39c12"]


def load():
    with open(PROPS_FILE, encoding="utf-8") as f:
        return json.load(f)


def count(rule, n, levels=16):
    """A count that grows evenly from rule['first'] at level 1 to rule['last'] at the last."""
    return int(round(rule["first"] + (rule["last"] - rule["first"]) * (n - 1) / (levels - 1)))


def yaw(dx, dz):
    return math.degrees(math.atan2(dx, dz))


# --- Where the route is busy -----------------------------------------------------------------

def busy_intersections(desc, grid):
    """Intersections ranked by how often the level's start and stops touch them; inner ones
    first on a tie (they have four corners)."""
    # The intersection the bus faces at the start comes first: the level opens on a light.
    hits = {desc["start"][1]: 100, desc["start"][0]: 1}
    for _kind, a, b, _share, _side in desc["stops"]:
        for p in (a, b):
            hits[p] = hits.get(p, 0) + 2
    inner = lambda p: 0 < p[0] < grid - 1 and 0 < p[1] < grid - 1
    return sorted(hits, key=lambda p: (-hits[p], not inner(p), p))


def lit_corners(desc, grid, wanted):
    """(intersection, block) pairs, one block each, taken round the busiest intersections."""
    corners, used = [], set()
    ranked = busy_intersections(desc, grid)
    beside_start = set(start_blocks(desc, grid))
    for _round in range(4):
        for (i, j) in ranked:
            free = [(bi, bj) for bi, bj in [(i - 1, j - 1), (i, j - 1), (i - 1, j), (i, j)]
                    if 0 <= bi < grid - 1 and 0 <= bj < grid - 1 and (bi, bj) not in used]
            free.sort(key=lambda b: b not in beside_start)
            if free and len(corners) < wanted:
                used.add(free[0])
                corners.append(((i, j), free[0]))
    return corners


def start_blocks(desc, grid):
    """The blocks beside the road the bus starts on (one or two)."""
    (ai, aj), (bi, bj) = desc["start"]
    out = []
    for x in range(min(ai, bi) - 1, max(ai, bi) + 1):
        for z in range(min(aj, bj) - 1, max(aj, bj) + 1):
            corners = {(x, z), (x + 1, z), (x, z + 1), (x + 1, z + 1)}
            if 0 <= x < grid - 1 and 0 <= z < grid - 1 and {(ai, aj), (bi, bj)} <= corners:
                out.append((x, z))
    return out


# --- Waypoint loops --------------------------------------------------------------------------

def block_loop(kit, block, lane, radius, lit, clockwise):
    """Points round a block at `lane` from the centre lines, with rounded corners; the lit
    corner (an intersection) gets a stop-line point just before its curve. Returns the points
    and the index of the stop-line point."""
    i, j = block
    b = kit.BLOCK
    x0, z0, x1, z1 = i * b + lane, j * b + lane, (i + 1) * b - lane, (j + 1) * b - lane
    corners = [((x1, z0), (i + 1, j), -1, 1), ((x1, z1), (i + 1, j + 1), -1, -1),
               ((x0, z1), (i, j + 1), 1, -1), ((x0, z0), (i, j), 1, 1)]
    pts = []  # (x, z, corner id)
    for (cx, cz), crossing, sx, sz in corners:
        # Centre of the curve, inside the block; the curve runs from the incoming side round
        # to the outgoing one (anticlockwise seen from above, in the order of `corners`).
        ox, oz = cx + sx * radius, cz + sz * radius
        arc = []
        for k in range(5):
            t = k / 4
            if (sx, sz) == (-1, 1):      # from -z side heading +x, turning to +z
                ang = -math.pi / 2 + t * math.pi / 2
            elif (sx, sz) == (-1, -1):   # heading +z, turning to -x
                ang = t * math.pi / 2
            elif (sx, sz) == (1, -1):    # heading -x, turning to -z
                ang = math.pi / 2 + t * math.pi / 2
            else:                        # heading -z, turning to +x
                ang = math.pi + t * math.pi / 2
            arc.append((ox + radius * math.cos(ang), oz + radius * math.sin(ang), crossing))
        pts += arc
    if clockwise:
        pts.reverse()
    # The stop line: 4 m before the first point of the lit corner's curve.
    first = next(k for k in range(len(pts))
                 if pts[k][2] == lit and pts[k - 1][2] != lit)
    px, pz, _ = pts[first - 1]
    ax, az, _ = pts[first]
    d = math.hypot(ax - px, az - pz)
    ux, uz = (ax - px) / d, (az - pz) / d
    stop = (ax - ux * 4, az - uz * 4, None)
    pts.insert(first, stop)
    return [(x, z) for x, z, _ in pts], first, (ux, uz), (ax, az)


def waypoint_car(kit, k, loop, start, colour, props):
    pts = loop
    route = []
    for w, (x, z) in enumerate(pts):
        nx, nz = pts[(w + 1) % len(pts)]
        route.append(kit.node("W%d" % w, pos=(x, 0, z), rot=(0, yaw(nx - x, nz - z), 0)))
    cars = props["waypoint_cars"]
    car = kit.node("WaypointCar_%d" % k, [
        {"class": "Rigidbody", "mass": 1200, "is_kinematic": True, "use_gravity": False},
        kit.box_collider((1.8, 1.4, 4.2), (0, 0.75, 0)),
        # Its volume ahead reaches up to the lights' arms and the cars in front.
        kit.box_collider((2, 8, 3), (0, 4, 3.8), trigger=True),
        kit.model(CAR_MODELS[k % len(CAR_MODELS)], colour, "glossy"), kit.car_looks(),
        {"class": "moving_car", "drons_moves_point": ["../Route_%d/W%d" % (k, w)
                                                      for w in range(len(pts))],
         "start_point": start, "explosion_particle": cars["explosion"],
         "explosion_sound": cars["explosion_sound"]},
        {"class": "AudioSource"}], tag="car",
        pos=(pts[start][0], 0, pts[start][1]))
    return [kit.node("Route_%d" % k, children=route), car]


def traffic_light(kit, k, lane_point, ahead, block_centre, lighting_time):
    """A pole on the pavement with an arm over the lane and a head of three lamps facing the
    oncoming cars; the arm's end is a "car" the cars' volumes meet."""
    mx, mz = lane_point
    ux, uz = ahead
    # Sideways, towards the block: the pole stands on its pavement.
    px, pz = -uz, ux
    if (block_centre[0] - mx) * px + (block_centre[1] - mz) * pz < 0:
        px, pz = -px, -pz
    reach = 7.5
    pole = (mx + px * reach, mz + pz * reach)
    heading = yaw(-ux, -uz)  # the lamps face the cars coming along the lane
    # In the light's own space +x is right of its facing; the arm goes where the lane is.
    h = math.radians(heading)
    right = (math.cos(h), -math.sin(h))
    side = 1 if (mx - pole[0]) * right[0] + (mz - pole[1]) * right[1] > 0 else -1
    arm_x = side * reach
    lamps = [("Red", "#ff2a1a", 6.15), ("Yellow", "#ffc21a", 5.35), ("Green", "#2aff5a", 4.55)]
    children = [kit.node(name, [kit.shape("box", (0.66, 0.66, 0.12), colour,
                                          (arm_x, y, face * 0.3), "emissive")
                                for face in (1, -1)], active=name == "Green")
                for name, colour, y in lamps]
    children.append(kit.node("StopLine", [
        {"class": "Rigidbody", "is_kinematic": True, "use_gravity": False},
        kit.box_collider((2.5, 1, 2.5), (0, 7, 0))], tag="car", pos=(arm_x, 0, 0)))
    # The housing with its dark lenses on both faces (the cars see one side, the bus often the
    # other); the lit lamps are boxes just in front of them.
    # The head is solid too: the chase camera swings past it at the corners.
    children.append(kit.node("Head", [kit.model("traffic_light_head"),
                                      kit.box_collider((1.2, 2.8, 1.1), (0, 0, 0))],
                             pos=(arm_x, 5.35, 0)))
    # The pole stops the bus like a street lamp's does; the arm keeps the camera out.
    pole_size, pole_at = (0.35, 6.8, 0.35), (0, 3.4, 0)
    arm_size, arm_at = (reach + 0.3, 0.3, 0.3), (side * reach / 2, 6.75, 0)
    return kit.node("TrafficLight_%d" % k, [
        kit.shape("cylinder", pole_size, "#3b3f45", pole_at),
        kit.box_collider(pole_size, pole_at),
        kit.shape("box", arm_size, "#3b3f45", arm_at),
        kit.box_collider(arm_size, arm_at),
        {"class": "trafic_light", "lighting_time": lighting_time, "green_light": "Green",
         "yellow_light": "Yellow", "red_light": "Red"}],
        children, pos=(pole[0], 0, pole[1]), rot=(0, heading, 0))


# --- Pedestrians -----------------------------------------------------------------------------

def figure(kit, k, female):
    # A person model (tools/make_models.py) whose limbs swing as it walks.
    people = WOMEN if female else MEN
    return kit.node("Figure", [
        kit.person_model(people[k % len(people)]), {"class": "PersonLooks"},
        # Walks until "Die": then it falls on its back. Shown again, it starts walking anew.
        {"class": "Animator", "states": [{"name": "walk", "duration": 0.9, "loop": True},
                                         {"name": "die", "duration": 0.5}],
         "parameters": [{"name": "Die"}],
         "transitions": [{"from": "walk", "to": "die", "param": "Die"}]},
        {"class": "StateTween", "poses": [{"state": "die", "turn": [-84, 0, 0],
                                           "move": [0, 0.15, 0]}]}])


def pedestrian(kit, k, path_points, loop, speed, start):
    female = k % 2 == 0
    path = kit.node("Walk_%d" % k, [{"class": "WaypointPath",
                                     "points": [kit.vec(x, 0, z) for x, z in path_points],
                                     "loop": loop}])
    walker = kit.node("Pedestrian_%d" % k, [
        # Light and free of gravity: the bus pushes through it; the follower walks it on.
        {"class": "Rigidbody", "mass": 80, "use_gravity": False, "angular_drag": 1},
        {"class": "CapsuleCollider", "radius": 0.3, "height": 1.6, "center": [0, 1.0, 0]},
        {"class": "PathFollower", "path": "../Walk_%d" % k, "speed": speed},
        {"class": "walkingDie", "is_famele": female, "die_animator": "Figure:Animator"}],
        [figure(kit, k, female)], tag="Pedestrian", pos=(start[0], 0, start[1]))
    return [path, walker]


def pavement_ring(kit, block):
    i, j = block
    cx, cz = i * kit.BLOCK + kit.BLOCK / 2, j * kit.BLOCK + kit.BLOCK / 2
    e = (kit.BLOCK - kit.ROAD) / 2 - kit.PAVEMENT / 2
    return [(cx - e, cz - e), (cx + e, cz - e), (cx + e, cz + e), (cx - e, cz + e)]


def crossing(kit, k, intersection, axis, distance):
    """Zebra stripes across a road near an intersection and the two kerbs a pedestrian walks
    between."""
    i, j = intersection
    x, z = i * kit.BLOCK, j * kit.BLOCK
    half = kit.ROAD / 2 + kit.PAVEMENT / 2
    stripes = []
    for s in range(-5, 6):
        if axis == "x":  # across the road along x, at x + distance
            stripes.append(kit.shape("box", (3, 0.02, 1.1), "#f4f4f4", (0, 0.065, s * 2.1)))
        else:
            stripes.append(kit.shape("box", (1.1, 0.02, 3), "#f4f4f4", (s * 2.1, 0.065, 0)))
    if axis == "x":
        pos, ends = (x + distance, z), [(x + distance, z - half), (x + distance, z + half)]
    else:
        pos, ends = (x, z + distance), [(x - half, z + distance), (x + half, z + distance)]
    return kit.node("Crossing_%d" % k, stripes, pos=(pos[0], 0, pos[1])), ends


# --- Police, doors, gate, windmills ------------------------------------------------------------

def police_car(kit, k, block, speed):
    i, j = block
    lane = kit.TRAFFIC_LANE
    x0, z0 = i * kit.BLOCK + lane, j * kit.BLOCK + lane
    x1, z1 = (i + 1) * kit.BLOCK - lane, (j + 1) * kit.BLOCK - lane
    r = 12
    pts = [(x0 + r, z0), (x1 - r, z0), (x1, z0 + r), (x1, z1 - r), (x1 - r, z1), (x0 + r, z1),
           (x0, z1 - r), (x0, z0 + r)]
    # Half a lap ahead of the block's own traffic, which starts at its first point.
    pts = pts[4:] + pts[:4]
    lane_node = kit.node("PoliceLane_%d" % k, [{"class": "WaypointPath", "loop": True,
                                                "points": [kit.vec(x, 0, z) for x, z in pts]}])
    car = kit.node("Police_%d" % k, [
        {"class": "Rigidbody", "mass": 1400, "is_kinematic": True},
        kit.box_collider((1.8, 1.5, 4.4), (0, 0.75, 0)),
        kit.model("car_police", "#ffffff", "glossy"), kit.car_looks(),
        {"class": "PathFollower", "path": "../PoliceLane_%d" % k, "speed": speed},
        {"class": "police_siran", "red": "Red", "blue": "Blue"},
        {"class": "AudioSource", "clip": "siren", "loop": True, "play_on_awake": True,
         "volume": 0}],
        # The lamp bar's two halves on the model's roof.
        [kit.node("Red", [kit.shape("box", (0.55, 0.18, 0.3), "#ff2020", (-0.3, 1.62, -0.3),
                                    "emissive")]),
         kit.node("Blue", [kit.shape("box", (0.55, 0.18, 0.3), "#2060ff", (0.3, 1.62, -0.3),
                                     "emissive")], active=False),
         kit.node("StopZone", [kit.box_collider((3, 2, 8), (0, 1, 0), trigger=True),
                               {"class": "stop_me"}], pos=(0, 0, 6.5))],
        tag="car", pos=(pts[0][0], 0, pts[0][1]))
    return [lane_node, car]


def station_doors(kit, place):
    """A station entrance on the pavement beside a pick-up: its two glass leaves slide open as
    the bus (its roof sensor, tagged "cube") pulls in."""
    side = place["side"]
    x = (kit.ROAD / 2 + 3.2) * side

    def leaf(name, dz):
        return kit.node(name, [
            kit.shape("box", (0.12, 2.4, 1.2), "#9fd3ee", (0, 1.2, 0), "glossy"),
            {"class": "Animator", "states": [{"name": "closed"}, {"name": "open",
                                                                  "duration": 0.8}],
             "parameters": [{"name": "OpenDoor"}],
             "transitions": [{"from": "closed", "to": "open", "param": "OpenDoor"}]},
            {"class": "StateTween", "poses": [{"state": "open", "move": [0, 0, dz * 1.15]}]}],
            pos=(x, 0, dz * 0.6))

    frame = [kit.shape("box", (0.3, 2.9, 0.3), "#5d6d7e", (x, 1.45, -1.35)),
             kit.shape("box", (0.3, 2.9, 0.3), "#5d6d7e", (x, 1.45, 1.35)),
             kit.shape("box", (0.4, 0.5, 3.0), "#5d6d7e", (x, 3.1, 0)),
             kit.shape("box", (0.42, 0.3, 1.6), "#f5a623", (x, 3.1, 0), "emissive")]
    fan = kit.node("RoofFan", [kit.shape("box", (0.2, 0.05, 1.6), "#cfd8dc", (0, 0, 0)),
                               kit.shape("box", (1.6, 0.05, 0.2), "#cfd8dc", (0, 0, 0)),
                               {"class": "rotating", "yAngle": 6, "is_self": True}],
                   pos=(x, 3.45, 0))
    zone = kit.node("DoorZone", [kit.box_collider((kit.ROAD, 6, 16), (0, 3, 0), trigger=True),
                                 {"class": "triger2", "myDoor": "../Doors/LeafLeft:Animator",
                                  "myDoorright": "../Doors/LeafRight:Animator"}])
    doors = kit.node("Doors", frame, [leaf("LeafLeft", -1), leaf("LeafRight", 1), fan])
    return kit.node("Station", children=[doors, zone], pos=(place["x"], 0, place["z"] + 0),
                    rot=(0, place["heading"], 0))


def depot_gate(kit, place, before):
    bar = kit.node("Barrier", [
        kit.shape("box", (kit.ROAD - 1, 0.3, 0.3), "#e74c3c", ((kit.ROAD - 1) / 2, 0, 0)),
        kit.shape("box", (2, 0.32, 0.32), "#ffffff", (4, 0, 0)),
        kit.shape("box", (2, 0.32, 0.32), "#ffffff", (12, 0, 0)),
        kit.shape("box", (2, 0.32, 0.32), "#ffffff", (20, 0, 0)),
        {"class": "Animator", "enabled": False,
         "states": [{"name": "closed"}, {"name": "gate_animation_levl6", "duration": 1.2}]},
        {"class": "StateTween", "poses": [{"state": "gate_animation_levl6",
                                           "turn": [0, 0, 80]}]}],
        pos=(-kit.ROAD / 2 + 0.5, 2.4, -3))
    post = kit.node("Post", [kit.shape("box", (0.6, 2.8, 0.6), "#566573", (0, 1.4, 0))],
                    pos=(-kit.ROAD / 2 + 0.2, 0, -3))
    zone = kit.node("GateZone", [kit.box_collider((kit.ROAD, 5, 8), (0, 2.5, 0), trigger=True),
                                 {"class": "Animationtriger", "gate": "../Barrier:Animator"}],
                    pos=(0, 0, -before))
    return kit.node("DepotGate", children=[post, bar, zone], pos=(place["x"], 0, place["z"]),
                    rot=(0, place["heading"], 0))


def windmill(kit, k, x, z):
    blades = [kit.shape("box", (0.8, 9, 0.2), "#f4f4f4", (0, 4.5, 0)),
              kit.shape("box", (0.8, 9, 0.2), "#f4f4f4", (0, -4.5, 0)),
              kit.shape("box", (9, 0.8, 0.2), "#f4f4f4", (4.5, 0, 0)),
              kit.shape("box", (9, 0.8, 0.2), "#f4f4f4", (-4.5, 0, 0))]
    rotor = kit.node("Rotor", blades + [{"class": "rotating", "zAngle": 1.2, "is_self": True}],
                     pos=(0, 22, 1.4))
    return kit.node("Windmill_%d" % k, [
        kit.shape("cylinder", (1.6, 22, 1.6), "#dfe6e9", (0, 11, 0)),
        kit.shape("box", (1.6, 1.6, 3), "#b2bec3", (0, 22, 0))], [rotor], pos=(x, 0, z),
        rot=(0, 200 if x < 0 else 20, 0))


def lit_corner(kit, k, crossing_at, blk, lane, props, n):
    """A light at a block's corner by a crossing, with its waypoint car circling the block
    `lane` metres from the centre lines."""
    loop, start, ahead, arc_in = block_loop(kit, blk, lane, props["waypoint_cars"]["corner"],
                                            crossing_at, clockwise=k % 2 == 1)
    lane_point = (arc_in[0] + ahead[0], arc_in[1] + ahead[1])
    centre = (blk[0] * kit.BLOCK + kit.BLOCK / 2, blk[1] * kit.BLOCK + kit.BLOCK / 2)
    return [traffic_light(kit, k, lane_point, ahead, centre, props["lights"]["lighting_time"])
            ] + waypoint_car(kit, k, loop, start, CAR_COLOURS[(k + n) % len(CAR_COLOURS)], props)


def round_the_block(kit, block, p):
    """The pavement round a block and a start on it, spread by the walker's number p."""
    ring = pavement_ring(kit, block)
    a, b = ring[p % 4], ring[(p + 1) % 4]
    share = 0.25 + 0.5 * ((p * 37) % 10) / 10
    return ring, (a[0] + (b[0] - a[0]) * share, a[1] + (b[1] - a[1]) * share)


def ring_walker(kit, k, p, ring, start, speed):
    """Walker k round a pavement ring, every other one the other way, at a pace of its own."""
    if p % 2:
        ring.reverse()
    return pedestrian(kit, k, ring, True, speed * (0.9 + 0.05 * (p % 4)), start)


# --- A level's city life ---------------------------------------------------------------------

def level_life(kit, desc, weather):
    """The props of one level, as one object to put in its template."""
    props = load()
    n = desc["n"]
    grid = kit.GRID
    out = []
    corners = lit_corners(desc, grid, count(props["lights"], n))
    for k, (crossing_at, blk) in enumerate(corners):
        out += lit_corner(kit, k, crossing_at, blk, props["waypoint_cars"]["lane"], props, n)

    walkers = props["pedestrians"]
    busy_blocks = [b for _c, b in corners] or [(0, 0)]
    people = count(walkers, n)
    crossings = count(props["crossings"], n)
    ranked = busy_intersections(desc, grid)
    k = 0
    for c in range(crossings):
        at = ranked[c % len(ranked)]
        axis = "x" if at[0] + 1 < grid else "z"
        dist = props["crossings"]["from_intersection"]
        if (axis == "x" and at[0] + 1 >= grid) or (axis == "z" and at[1] + 1 >= grid):
            dist = -dist
        stripes, ends = crossing(kit, c, at, axis, dist)
        out.append(stripes)
        out += pedestrian(kit, k, ends, True, walkers["speed"], ends[c % 2])
        k += 1
    # The first few walk the pavements beside the bus's start, just ahead of it; the others
    # round the blocks of the lit corners.
    near = start_blocks(desc, grid)
    bus = kit.road_place(desc["start"][0], desc["start"][1], desc.get("start_share", 0.2), 1)
    h = math.radians(bus["heading"])
    for p in range(people):
        if p < 4 and near:
            ring = pavement_ring(kit, near[p % len(near)])
            ahead_m = 12 + 9 * p
            start = (bus["x"] + math.sin(h) * ahead_m, bus["z"] + math.cos(h) * ahead_m)
        else:
            ring, start = round_the_block(kit, busy_blocks[p % len(busy_blocks)], p)
        out += ring_walker(kit, k, p, ring, start, walkers["speed"])
        k += 1

    for p in range(count(props["police"], n)):
        blk = busy_blocks[(p + 1) % len(busy_blocks)]
        out += police_car(kit, p, blk, props["police"]["speed"])

    places = [(kind, kit.road_place(a, b, share, side))
              for kind, a, b, share, side in desc["stops"]]
    if props.get("station_doors"):
        first_pickup = next((pl for kind, pl in places if kind == "pickup"), None)
        if first_pickup:
            out.append(station_doors(kit, first_pickup))
    if props.get("depot_gate"):
        for kind, pl in places:
            if kind == "finish":
                out.append(depot_gate(kit, pl, props["depot_gate"]["before_finish"]))
    for w, (x, z) in enumerate(props.get("windmills", [])):
        out.append(windmill(kit, w, x, z))
    return kit.node("CityLife", children=out)


# --- A race course's city life ------------------------------------------------------------------

def block_sides(block):
    """The four roads round a block, each as a sorted pair of crossings."""
    i, j = block
    a, b, c, d = (i, j), (i + 1, j), (i + 1, j + 1), (i, j + 1)
    return [tuple(sorted(p)) for p in [(a, b), (b, c), (c, d), (d, a)]]


def course_roads(crossings):
    return {tuple(sorted(p)) for p in zip(crossings, crossings[1:])}


def spread(items, wanted):
    """`wanted` of the items, evenly along the list."""
    if wanted >= len(items):
        return list(items)
    return [items[int((k + 0.5) * len(items) / wanted)] for k in range(wanted)]


def race_life(kit, crossings, n, races):
    """The props of one race, fitted to its course (the crossings it passes, in order): lights
    at crossings it passes, each with its waypoint car round the neighbouring block that shares
    the fewest roads with the course, in a lane clear of the buses' (the AI bus keeps 4 m right
    of the centre line); people on those blocks' pavements and on zebra crossings of the side
    roads only; police round those blocks; windmills in the fields."""
    props = load()
    race = props["race"]
    lo, hi = race["grid"]
    on_course = course_roads(crossings)
    # Not the first crossing (the start is just past it) nor the last (the finish is before it).
    candidates = [c for c in crossings[1:-1] if all(lo <= v <= hi for v in c)]
    out = []
    lit, used = [], set()
    for at in spread(candidates, count(race["lights"], n, races)):
        i, j = at
        blocks = [b for b in [(i - 1, j - 1), (i, j - 1), (i - 1, j), (i, j)]
                  if all(lo <= v < hi for v in b) and b not in used]
        if not blocks:
            continue
        blk = min(blocks, key=lambda b: (sum(s in on_course for s in block_sides(b)), b))
        used.add(blk)
        lit.append((at, blk))
    for k, (at, blk) in enumerate(lit):
        out += lit_corner(kit, k, at, blk, race["car_lane"], props, n)

    walkers = dict(props["pedestrians"], **race["pedestrians"])
    blocks = [b for _c, b in lit]
    k = 0
    # Zebra crossings over the roads the course does not take, beside its lit crossings.
    zebras = []
    for at, _blk in lit:
        i, j = at
        for axis, other, dist in [("x", (i + 1, j), 1), ("x", (i - 1, j), -1),
                                  ("z", (i, j + 1), 1), ("z", (i, j - 1), -1)]:
            if tuple(sorted((at, other))) not in on_course and all(lo <= v <= hi for v in other):
                zebras.append((at, axis, dist))
                break
    for c, (at, axis, sign) in enumerate(spread(zebras, count(race["crossings"], n, races))):
        stripes, ends = crossing(kit, c, at, axis, sign * props["crossings"]["from_intersection"])
        out.append(stripes)
        out += pedestrian(kit, k, ends, True, walkers["speed"], ends[c % 2])
        k += 1
    for p in range(count(walkers, n, races) if blocks else 0):
        ring, start = round_the_block(kit, blocks[p % len(blocks)], p)
        out += ring_walker(kit, k, p, ring, start, walkers["speed"])
        k += 1
    for p in range(count(race["police"], n, races) if blocks else 0):
        out += police_car(kit, p, blocks[(p + 1) % len(blocks)], props["police"]["speed"])
    for w, (x, z) in enumerate(race.get("windmills", [])):
        out.append(windmill(kit, w, x, z))
    return kit.node("CityLife", children=out)


def explosion_template(kit):
    """The blast a rammed waypoint car leaves: a flash that swells and fades, with its sound;
    it removes itself."""
    obj = kit.node("Explosion", [
        kit.shape("sphere", (2.2, 2.2, 2.2), "#ff7a1a", (0, 1, 0), "emissive"),
        kit.shape("sphere", (1.3, 1.3, 1.3), "#ffe27a", (0, 1.1, 0), "emissive"),
        kit.shape("sphere", (2.6, 1.6, 2.6), "#4a4a4a", (0, 2.2, 0)),
        {"class": "Animator", "states": [{"name": "burst", "duration": 0.9}]},
        {"class": "StateTween", "poses": [{"state": "burst", "scale": [2.6, 2.6, 2.6]}]},
        {"class": "AudioSource", "clip": "explosion", "play_on_awake": True},
        {"class": "destroy_auto", "time": 1.2}] + scene_kit.blast())
    return {"name": "explosion", "object": obj}
