#!/usr/bin/python3
"""Makes the 45 balloon levels from figures.py with the editor's command-line mode.

For each figure: one walk over all its edges (spurs walked out and back), the points numbered
in the order the walk meets them, the drawing scaled and centred into the play area, then
  balloon-editor --headless --level N --points "x,y;..." --path "..." --radius R
(R is 1.0, or down to 0.7 for drawings whose edges come out short)
saves assets/Json/level_N.json and assets/Snapshot/level_N.png. The exact point lists and paths
go to levels.tsv, and the table of points, edges, folds and branch points to
assets/Json/README.md.

Usage: make_levels.py EDITOR [LEVEL ...]   (EDITOR: the built balloon-editor program)
"""

import os
import subprocess
import sys
from collections import Counter

from figures import FIGURES

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", "..", ".."))
ASSETS = os.path.join(ROOT, "assets")

# The board's play area (BalloonBoard in src/balloon/BalloonGroupData.h), less room for the
# balloon's own thickness.
AREA = (-430.0, 430.0, -600.0, 440.0)
MARGIN = 50.0
# Thickness: 1.0, thinner for figures whose edges come out short on screen (a busy drawing
# would otherwise melt into one blob).
def radius_for(edge_pixels):
    return round(min(1.0, max(0.7, edge_pixels / 130.0)), 2)


def parse_points(text):
    pts = {}
    order = []
    for item in text.split(";"):
        name, x, y = item.split()
        if name in pts:
            raise ValueError(f"point {name} twice")
        pts[name] = (float(x), float(y))
        order.append(name)
    return pts, order


def edges_of(chains, spurs):
    edges = []  # (a, b) once per walk over it, in declaration order
    for chain in chains:
        names = chain.split()
        edges += list(zip(names, names[1:]))
    for spur in filter(None, (s.strip() for s in spurs.split(";"))):
        a, b = spur.split()
        edges += [(a, b), (a, b)]
    return edges


def euler_walk(edges, start):
    """A walk using every edge once (Hierholzer), preferring edges in declaration order."""
    adj = {}
    for i, (a, b) in enumerate(edges):
        adj.setdefault(a, []).append((i, b))
        adj.setdefault(b, []).append((i, a))
    odd = [v for v, e in adj.items() if len(e) % 2]
    if odd and start not in odd:
        raise ValueError(f"start {start} must be one of the odd points {odd}")
    if len(odd) > 2:
        raise ValueError(f"no single walk: odd points {odd}")
    used = [False] * len(edges)
    pos = {v: 0 for v in adj}
    stack, walk = [start], []
    while stack:
        v = stack[-1]
        while pos[v] < len(adj[v]) and used[adj[v][pos[v]][0]]:
            pos[v] += 1
        if pos[v] == len(adj[v]):
            walk.append(stack.pop())
        else:
            i, w = adj[v][pos[v]]
            used[i] = True
            stack.append(w)
    walk.reverse()
    if len(walk) != len(edges) + 1:
        raise ValueError("the drawing is not connected")
    return walk


def level_of(n):
    entry = FIGURES[n]
    animal, start, pts_text, chains, spurs = entry[:5]
    pts, _ = parse_points(pts_text)
    if len(entry) > 5:
        walk = entry[5].split()
    else:
        walk = euler_walk(edges_of(chains, spurs), start)
    unknown = [w for w in walk if w not in pts]
    if unknown:
        raise ValueError(f"level {n}: unknown points {unknown}")
    # Points numbered in the order the walk meets them; points off the walk are dropped.
    index = {}
    for w in walk:
        index.setdefault(w, len(index))
    names = sorted(index, key=index.get)
    xs = [pts[p][0] for p in names]
    ys = [pts[p][1] for p in names]
    w, h = max(xs) - min(xs), max(ys) - min(ys)
    left, right, bottom, top = AREA
    s = min((right - left - 2 * MARGIN) / w, (top - bottom - 2 * MARGIN) / h)
    cx, cy = (max(xs) + min(xs)) / 2, (max(ys) + min(ys)) / 2
    ax, ay = (left + right) / 2, (bottom + top) / 2
    board = [(round(ax + (x - cx) * s), round(ay + (y - cy) * s)) for x, y in zip(xs, ys)]
    path = [index[p] for p in walk]
    lengths = sorted(((board[a][0] - board[b][0]) ** 2 + (board[a][1] - board[b][1]) ** 2) ** 0.5
                     for a, b in zip(path, path[1:]))
    radius = radius_for(lengths[len(lengths) // 2])
    counts = Counter(frozenset(e) for e in zip(path, path[1:]))
    folds = sorted(tuple(sorted(e)) for e, c in counts.items() if c > 1)
    neighbours = {i: set() for i in range(len(names))}
    for a, b in zip(path, path[1:]):
        neighbours[a].add(b)
        neighbours[b].add(a)
    branches = [i for i in range(len(names)) if len(neighbours[i]) > 2]
    return {
        "level": n, "animal": animal, "names": names, "board": board, "path": path,
        "radius": radius, "edges": len(path) - 1, "distinct": len(counts), "folds": folds, "branches": branches,
    }


def readme(levels):
    lines = [
        "# Balloon levels",
        "",
        "`level_N.json` is the balloon level of animal level N (the `json` column of",
        "`CSV/animal.csv`), `Snapshot/level_N.png` its finished figure. They are made by",
        "`tools/balloon-editor/levels/make_levels.py` from the drawings in `figures.py` through",
        "the editor's command-line mode; do not edit them by hand.",
        "",
        "Edges counts every walk of the path; a fold is an edge walked twice (out and back),",
        "a branch point has more than two neighbours, so a wrong turn is possible there.",
        "",
        "| level | animal | points | edges | folds | branch points | path |",
        "|---|---|---|---|---|---|---|",
    ]
    for lv in levels:
        folds = ", ".join(f"{a}_{b}" for a, b in lv["folds"]) or "none"
        branches = ", ".join(str(b) for b in lv["branches"]) or "none"
        lines.append(f"| {lv['level']} | {lv['animal']} | {len(lv['names'])} | {lv['edges']} | "
                     f"{len(lv['folds'])}: {folds} | {branches} | "
                     f"{','.join(map(str, lv['path']))} |")
    return "\n".join(lines) + "\n"


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    editor = sys.argv[1]
    wanted = [int(a) for a in sys.argv[2:]] or sorted(FIGURES)
    levels = [level_of(n) for n in sorted(FIGURES)]
    with open(os.path.join(HERE, "levels.tsv"), "w") as f:
        f.write("level\tanimal\tradius\tpoints\tpath\n")
        for lv in levels:
            f.write(f"{lv['level']}\t{lv['animal']}\t{lv['radius']}\t"
                    f"{';'.join(f'{x},{y}' for x, y in lv['board'])}\t"
                    f"{','.join(map(str, lv['path']))}\n")
    failed = 0
    for lv in levels:
        if lv["level"] not in wanted:
            continue
        cmd = [editor, "--headless", "--assets", ASSETS, "--level", str(lv["level"]),
               "--points", ";".join(f"{x},{y}" for x, y in lv["board"]),
               "--path", ",".join(map(str, lv["path"])), "--radius", str(lv["radius"])]
        r = subprocess.run(cmd, capture_output=True, text=True)
        if r.returncode != 0:
            failed += 1
            print(f"level {lv['level']}: {r.stderr.strip()}", file=sys.stderr)
        else:
            print(f"level {lv['level']:2d} {lv['animal']:<10} {len(lv['names']):2d} points "
                  f"{lv['edges']:2d} edges {len(lv['folds'])} folds radius {lv['radius']}")
    with open(os.path.join(ASSETS, "Json", "README.md"), "w") as f:
        f.write(readme(levels))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
