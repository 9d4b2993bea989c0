#!/usr/bin/env python3
"""Regenerates the generated content into a temporary folder and compares it with the committed
files: fails, naming them, when a committed scene or template differs from what the generators
make of content/data and the scripts today (someone edited a generated file by hand, or changed
a table or a generator without running it).

    python3 tools/check_generated.py
"""

import filecmp
import os
import subprocess
import sys
import tempfile

from scene_kit import CONTENT

TOOLS = os.path.dirname(os.path.abspath(__file__))
GENERATORS = ["make_textures.py", "make_models.py", "make_ui_pictures.py", "make_menu.py", "make_levels.py", "make_parking.py", "make_race.py"]


def main():
    with tempfile.TemporaryDirectory(prefix="zorvane-content-") as out:
        for tool in GENERATORS:
            subprocess.run([sys.executable, os.path.join(TOOLS, tool), "--out", out], check=True,
                           stdout=subprocess.DEVNULL)
        differ, checked = [], 0
        for folder, _, files in os.walk(out):
            for name in sorted(files):
                made = os.path.join(folder, name)
                relative = os.path.relpath(made, out)
                committed = os.path.join(CONTENT, relative)
                checked += 1
                if not os.path.exists(committed):
                    differ.append(relative + " (not committed)")
                elif not filecmp.cmp(made, committed, shallow=False):
                    differ.append(relative)
    if differ:
        print("generated content differs from the committed files; run %s and commit:" %
              " and ".join("tools/" + g for g in GENERATORS))
        for d in differ:
            print("  content/" + d)
        return 1
    print("%d generated files match the committed content" % checked)
    return 0


if __name__ == "__main__":
    sys.exit(main())
