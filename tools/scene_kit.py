"""Pieces shared by the menu and level generators: interface components, bindings, and writing
scene data as JSON with one object per line where it fits, so the files stay short and diffable."""

import json
import os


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
