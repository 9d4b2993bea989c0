#!/usr/bin/env python3
"""Proposes rows of content/data/levels.json for the career and snow modes: a seeded search
for stop places on the city grid, so that every leg is one the autopilot's planner drives
forwards (no stop lies where the best way turns back) and has about the length the level asks
for. Difficulty rises with the level number: more stop pairs, longer legs, more cars and less
slack in the time given.

    python3 tools/plan_levels.py career --seed 1              # prints rows 1 to 16
    python3 tools/plan_levels.py snow --seed 2 --traffic-seed 1 --levels 7 --write

With --write the proposed rows replace the rows of the same mode and level in levels.json
(other rows stay as they are); then run tools/make_levels.py to expand them into scenes. A row
is data: edit it by hand as freely as you like after the planner wrote it.
"""

import argparse
import json
import math
import os
import random

from city_grid import BLOCK, BLOCKS, ROADS, neighbours
from scene_kit import compact

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LEVELS_FILE = os.path.join(ROOT, "content", "data", "levels.json")
U_TURN = 60  # what the autopilot's planner charges for turning back, in metres
PASSENGERS = 3


def shortest(source_costs):
    """Distances over the intersections from the given starting costs (Dijkstra)."""
    cost = dict(source_costs)
    done = set()
    while True:
        todo = [(c, p) for p, c in cost.items() if p not in done]
        if not todo:
            return cost
        c, p = min(todo)
        done.add(p)
        for q in neighbours(p):
            if c + BLOCK < cost.get(q, float("inf")):
                cost[q] = c + BLOCK


def plan(at, ahead, behind, road, share):
    """How the bus, standing `at` metres from `behind` on its road and facing `ahead`, gets to
    the place `share` along another `road`: (metres, turns back?, the intersection it arrives
    from)."""
    a, b = road
    reach = shortest({ahead: BLOCK - at, behind: at + U_TURN})
    best = min((reach[a] + share * BLOCK, a), (reach[b] + (1 - share) * BLOCK, b))
    metres, node = best
    # The way back is dearer than the way ahead only if the search started behind.
    ahead_only = shortest({ahead: BLOCK - at})
    plain = min(ahead_only[a] + share * BLOCK, ahead_only[b] + (1 - share) * BLOCK)
    return metres, plain > metres + 1e-6, node


def search_route(n, last, seed):
    """The start, the stops and the leg lengths of level n."""
    rng = random.Random(seed * 100 + n)
    packages = n % 4 == 3       # levels 3, 7, 11 and 15 carry a parcel
    # Levels 5, 10 and the last end at a depot. A parcel level ends at its drop-off: the bus
    # stays frozen there until a passenger walks back to it, which the route does not arrange.
    finish = (n % 5 == 0 or n == last) and not packages
    pairs = 1 if packages else 1 + (n - 1) // 5
    leg = 120 + 25 * n          # metres between stops, rising
    kinds = ["pickup", "dropup"] * pairs + (["finish"] if finish else [])
    while True:
        road = rng.choice(ROADS)
        behind, ahead = road if rng.random() < 0.5 else road[::-1]
        at = 0.2 * BLOCK
        start = (behind, ahead)
        stops, used, legs = [], {road}, []
        for kind in kinds:
            options = []
            for r in ROADS:
                if r in used:
                    continue
                for share in (0.4, 0.5, 0.6):
                    metres, back, node = plan(at, ahead, behind, r, share)
                    if not back and leg * 0.7 <= metres <= leg * 1.4:
                        options.append((r, share, metres, node))
            if not options:
                break
            r, share, metres, node = rng.choice(options)
            other = r[1] if node == r[0] else r[0]
            # The stop stands on the bus's right, by its doors. (The draw keeps each seed's
            # routes as they were when it chose a side.)
            rng.choice([1, -1])
            stops.append({"kind": kind, "from": list(node), "to": list(other),
                          "share": share if node == r[0] else 1 - share, "side": 1})
            legs.append(metres)
            used.add(r)
            behind, ahead = node, other
            at = (share if node == r[0] else 1 - share) * BLOCK - 9
        if len(stops) == len(kinds):
            return start, stops, legs, packages


def level_time(n, legs):
    """Seconds for the countdown: the first leg at about 8 m/s with the level's slack, and any
    later leg longer than the 30 s that each boarding and drop-off add."""
    slack = 2.0 - 0.05 * (n - 1)
    first = legs[0]
    later = max(legs[1:], default=0)
    seconds = (first / 8 + 10) * slack + max(0, later / 8 - 30)
    return int(math.ceil(seconds / 5) * 5)


def traffic(n, traffic_seed):
    """2 + n/2 cars, each circling a block, alternately clockwise, at 6 to 10 m/s."""
    rng = random.Random(n * 7 + traffic_seed)
    return [{"block": list(BLOCKS[(k * 4 + n) % len(BLOCKS)]), "speed": 6 + rng.random() * 4,
             "clockwise": k % 2 == 0} for k in range(2 + n // 2)]


def propose(mode, n, last, seed, traffic_seed):
    start, stops, legs, packages = search_route(n, last, seed)
    return {"mode": mode, "level": n,
            "start": {"from": list(start[0]), "to": list(start[1]), "share": 0.2},
            "stops": stops, "parcel": packages, "passengers": PASSENGERS,
            "traffic": traffic(n, traffic_seed),
            "time": level_time(n, legs), "reward": 100 + 50 * n}


def level_numbers(text, last):
    if not text:
        return list(range(1, last + 1))
    out = []
    for part in text.split(","):
        lo, _, hi = part.partition("-")
        out += list(range(int(lo), int(hi or lo) + 1))
    return out


def write_rows(rows, path=LEVELS_FILE):
    with open(path, encoding="utf-8") as f:
        data = json.load(f)
    new = {(r["mode"], r["level"]): r for r in rows}
    old = {(r.get("mode"), r.get("level")) for r in data["levels"]}
    # Rows keep their place; a row for a new level goes at the end.
    data["levels"] = [new.get((r.get("mode"), r.get("level")), r) for r in data["levels"]]
    data["levels"] += [r for key, r in new.items() if key not in old]
    with open(path, "w", encoding="utf-8") as f:
        f.write(compact(data) + "\n")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("mode", help="the mode of the rows (career or snow)")
    ap.add_argument("--seed", type=int, default=1, help="seed of the stop search")
    ap.add_argument("--traffic-seed", type=int, default=0, help="seed of the traffic speeds")
    ap.add_argument("--levels", default="", help="levels to propose, e.g. 7 or 1-4,9 (all)")
    ap.add_argument("--last", type=int, default=16, help="the mode's last level (ends at a depot)")
    ap.add_argument("--write", action="store_true", help="replace these rows in levels.json")
    args = ap.parse_args()
    rows = [propose(args.mode, n, args.last, args.seed, args.traffic_seed)
            for n in level_numbers(args.levels, args.last)]
    if args.write:
        write_rows(rows)
        print("wrote %d %s rows into %s" % (len(rows), args.mode, os.path.relpath(LEVELS_FILE)))
    else:
        print(compact(rows))


if __name__ == "__main__":
    main()
