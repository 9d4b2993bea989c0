"""The city's road grid, shared by the level generator and the stop planner: intersections
(i, j) on a GRID x GRID grid, BLOCK metres apart, joined by two-way roads."""

import math

GRID = 4            # intersections per side
BLOCK = 100         # metres between intersections


def grid_point(i, j):
    return (i * BLOCK, j * BLOCK)


def neighbours(p):
    i, j = p
    return [(a, b) for a, b in [(i + 1, j), (i - 1, j), (i, j + 1), (i, j - 1)]
            if 0 <= a < GRID and 0 <= b < GRID]


# Every road once, as a sorted pair of neighbouring intersections.
ROADS = sorted({tuple(sorted((p, q))) for p in [(i, j) for i in range(GRID) for j in range(GRID)]
                for q in neighbours(p)})

# The blocks between the roads, by their lower-left intersection; traffic circles one of them.
BLOCKS = [(i, j) for i in range(GRID - 1) for j in range(GRID - 1)]


def road_place(a, b, share, side):
    """A place on the road from intersection a to its neighbour b: `share` of the way from a,
    serving the pavement on `side` (+1 or -1)."""
    (ax, az), (bx, bz) = grid_point(*a), grid_point(*b)
    x, z = ax + (bx - ax) * share, az + (bz - az) * share
    heading = math.degrees(math.atan2(bx - ax, bz - az))
    return {"x": x, "z": z, "heading": heading, "side": side}
