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


def text(value, size=28, color=WHITE, align="center"):
    return {"class": "Text", "text": value, "font_size": size, "color": color, "align": align}


def bind(target, cls, op, arg=None):
    """A button binding: run op (with arg) on the cls component of the target object."""
    b = {"target": target, "class": cls, "op": op}
    if arg is not None:
        b["arg"] = arg
    return b
