#!/usr/bin/python3
"""All balloon level snapshots on one review picture, each with its level, animal and counts.

Usage: contact_sheet.py OUT.png"""

import csv
import json
import os
import sys

from PIL import Image, ImageDraw, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
ASSETS = os.path.normpath(os.path.join(HERE, "..", "..", "..", "assets"))
FONT = os.path.join(ASSETS, "Fonts", "Comfortaa-Bold.ttf")
CELL = 256
COLS = 9


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    rows = list(csv.reader(open(os.path.join(ASSETS, "CSV", "animal.csv"))))[2:]
    font = ImageFont.truetype(FONT, 20)
    sheet = Image.new("RGB", (COLS * CELL, ((len(rows) + COLS - 1) // COLS) * (CELL + 34)),
                      (250, 246, 240))
    draw = ImageDraw.Draw(sheet)
    for i, row in enumerate(rows):
        name, json_name = row[2], row[13]
        x, y = (i % COLS) * CELL, (i // COLS) * (CELL + 34)
        draw.rounded_rectangle([x + 4, y + 4, x + CELL - 4, y + CELL - 4], 16, fill=(255, 255, 255))
        png = os.path.join(ASSETS, "Snapshot", json_name + ".png")
        label = f"{i + 1} {name}"
        try:
            level = json.load(open(os.path.join(ASSETS, "Json", json_name + ".json")))
            label += f"  {len(level['PointList'])}p {len(level['SegmentList'])}e"
            shot = Image.open(png).convert("RGBA").resize((CELL - 16, CELL - 16))
            sheet.paste(shot, (x + 8, y + 8), shot)
        except (OSError, ValueError, KeyError) as e:
            draw.text((x + 20, y + 100), f"missing: {e}"[:40], fill=(200, 0, 0), font=font)
        draw.text((x + 10, y + CELL + 4), label, fill=(60, 60, 80), font=font)
    sheet.save(sys.argv[1])
    return 0


if __name__ == "__main__":
    sys.exit(main())
