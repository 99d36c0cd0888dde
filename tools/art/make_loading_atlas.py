#!/usr/bin/python3
"""Copies the sprites the loading window shows into their own small atlas, LoadingAtlas, and
points the window's template at it, so that the first frame decodes a few hundred kilobytes
instead of the big atlases.

Run by hand after make_atlases.py or after changing the loading window:
tools/art/make_loading_atlas.py. The sprites are copied pixel for pixel, with their borders
and pivots; the outputs are committed."""

import json
import os
import re
import sys

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from artlib import ATLAS_DIR, HERE, Atlas  # noqa: E402

NAME = "LoadingAtlas"
TEMPLATE = os.path.join(HERE, "..", "..", "assets", "Prefabs", "Windows", "LoadingView.json")
REF = re.compile(r'"Atlas/([A-Za-z]+):([A-Za-z0-9_]+)"')


def main():
    with open(TEMPLATE) as f:
        text = f.read()
    refs = sorted({(a, s) for a, s in REF.findall(text) if a != NAME})
    atlas = Atlas(NAME, max_width=1024)
    seen = {}
    for source, sprite in refs:
        if sprite in seen and seen[sprite] != source:
            raise SystemExit("sprite %s is in both %s and %s" % (sprite, seen[sprite], source))
        seen[sprite] = source
        with open(os.path.join(ATLAS_DIR, source + ".json")) as f:
            entry = json.load(f)["sprites"][sprite]
        sheet = Image.open(os.path.join(ATLAS_DIR, source + ".png")).convert("RGBA")
        x, y, w, h = entry["x"], entry["y"], entry["w"], entry["h"]
        atlas.add(sprite, sheet.crop((x, y, x + w, y + h)), entry.get("border"), entry.get("pivot"))
    atlas.write()
    text = REF.sub(lambda m: '"Atlas/%s:%s"' % (NAME, m.group(2)), text)
    with open(TEMPLATE, "w") as f:
        f.write(text)


if __name__ == "__main__":
    main()
