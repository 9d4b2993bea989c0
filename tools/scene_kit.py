"""Pieces shared by the menu and level generators: reading the designers' tables in
content/data, interface components, bindings, and writing scene data as JSON with one object per
line where it fits, so the files stay short and diffable."""

import json
import os

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CONTENT = os.path.join(ROOT, "content")


def read_data(name):
    """A table of content/data (levels, buses) as written by the designers."""
    with open(os.path.join(CONTENT, "data", name + ".json"), encoding="utf-8") as f:
        return json.load(f)


def scene_index(name):
    """The build index of a scene: its place in content/scenes/manifest.json."""
    with open(os.path.join(CONTENT, "scenes", "manifest.json"), encoding="utf-8") as f:
        return json.load(f)["build"].index(name)


def bus_records():
    """The `CarsModel` records of content/data/buses.json in showroom order (the garage's
    `carModels`, the gameplay start-ups' `PlayersCars`): a bus that costs nothing is owned and
    chosen from the start."""
    return [{"model": b["model"], "Shadow": b["model"] + "_shadow", "IsUnlocked": b["price"] == 0,
             "locked": b["price"] != 0, "Price": b["price"], "Selected": b["price"] == 0,
             "TopSpeedValue": b["top_speed"], "AccelarationValue": b["acceleration"],
             "Control": b["control"], "Strength": b["strength"]}
            for b in read_data("buses")["buses"]]


def compact(value, depth=0):
    flat = json.dumps(value, ensure_ascii=False)
    if len(flat) + 2 * depth <= 110 or not isinstance(value, (dict, list)):
        return flat
    pad = "  " * (depth + 1)
    if isinstance(value, list):
        items = [pad + compact(v, depth + 1) for v in value]
        return "[\n" + ",\n".join(items) + "\n" + "  " * depth + "]"
    items = [pad + json.dumps(k) + ": " + compact(v, depth + 1) for k, v in value.items()]
    return "{\n" + ",\n".join(items) + "\n" + "  " * depth + "}"


def write_json(folder, name, data):
    """Writes folder/name.json and returns its path."""
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, name + ".json")
    with open(path, "w", encoding="utf-8") as f:
        f.write(compact(data) + "\n")
    return path


WHITE = "#ffffff"
# The front end's navy (the start screen's and the menu's backdrop, the window's loading frame)
# and the orange of its titles.
BACKDROP = "#0f1d33"
ACCENT = "#f5a623"


def text(value, size=28, color=WHITE, align="center"):
    return {"class": "Text", "text": value, "font_size": size, "color": color, "align": align}


def primary(node):
    """Marks the node's button as the one a player presses to go on from where it is: a keyboard
    or gamepad player's highlight starts there, and one on a message over the driving takes it."""
    for c in node.get("components", []):
        if c.get("class") == "Button":
            c["primary"] = True
            return node
    raise ValueError("%s has no button to mark" % node.get("name"))


def bind(target, cls, op, arg=None):
    """A button binding: run op (with arg) on the cls component of the target object."""
    b = {"target": target, "class": cls, "op": op}
    if arg is not None:
        b["arg"] = arg
    return b


# --- Effects: particle systems and lamps the window build draws --------------------------------

CONFETTI_COLOURS = ["#ff4757", "#ffa502", "#2ed573", "#1e90ff", "#ffffff", "#f368e0"]


def confetti(burst=260):
    """A celebration: square flakes thrown up and drifting down, once each time it is shown."""
    return {"class": "ParticleSystem", "burst": burst, "lifetime": 3.5, "speed": 11,
            "spread": 35, "radius": 1, "gravity": [0, -5, 0], "drag": 0.9, "size": 0.3,
            "end_size": 0.3, "square": True, "colors": CONFETTI_COLOURS}


def blast():
    """A blast's fire and sparks, then its smoke: two systems thrown out at once."""
    return [{"class": "ParticleSystem", "burst": 160, "lifetime": 0.9, "speed": 14, "spread": 180,
             "radius": 0.8, "gravity": [0, -6, 0], "drag": 2.5, "size": 0.7, "end_size": 0.2,
             "colors": ["#fff3b0", "#ffb347", "#ff6a1a", "#e8401c"]},
            {"class": "ParticleSystem", "burst": 50, "lifetime": 1.15, "speed": 4, "spread": 60,
             "radius": 1, "gravity": [0, 2.5, 0], "drag": 1.2, "size": 1.4, "end_size": 3.2,
             "colors": ["#3a3a3acc", "#505050cc", "#2a2a2acc"]}]


def exhaust():
    """A thin stream of grey exhaust that stays behind as the vehicle drives on."""
    return {"class": "ParticleSystem", "rate": 9, "lifetime": 1.6, "speed": 0.8, "spread": 25,
            "gravity": [0, 0.9, 0], "drag": 0.6, "size": 0.25, "end_size": 1.1,
            "colors": ["#9a9a9a88", "#80808088"], "max_particles": 40}


def lamp(colour, range_m, intensity=1.0, cone=0):
    """A light at its object: all round, or a spot `cone` degrees across along its forward."""
    out = {"class": "Lamp", "color": colour, "range": range_m, "intensity": intensity}
    if cone:
        out["cone"] = cone
    return out
