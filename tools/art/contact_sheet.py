#!/usr/bin/python3
"""Renders every atlas under assets/Atlas/ into one review picture, each
sprite on a soft background with its name under it.

Usage: tools/art/contact_sheet.py OUT.png [ATLAS ...]"""

import json
import os
import sys

from PIL import Image, ImageDraw, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
ATLAS_DIR = os.path.normpath(os.path.join(HERE, "..", "..", "assets", "Atlas"))
FONT = os.path.normpath(os.path.join(HERE, "..", "..", "assets", "Fonts", "Comfortaa-Bold.ttf"))
CELL = 200  # largest side of a sprite on the sheet
WIDTH = 2400


def font(size):
    try:
        return ImageFont.truetype(FONT, size)
    except OSError:
        return ImageFont.truetype("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", size)


def checker(w, h, a=(226, 232, 242), b=(212, 220, 234), step=12):
    im = Image.new("RGB", (w, h), a)
    d = ImageDraw.Draw(im)
    for y in range(0, h, step):
        for x in range((y // step) % 2 * step, w, step * 2):
            d.rectangle((x, y, x + step - 1, y + step - 1), fill=b)
    return im


def atlas_block(name, label_font, title_font):
    with open(os.path.join(ATLAS_DIR, name + ".json")) as f:
        index = json.load(f)
    sheet = Image.open(os.path.join(ATLAS_DIR, index["image"])).convert("RGBA")
    cells = []
    for sprite, r in index["sprites"].items():
        im = sheet.crop((r["x"], r["y"], r["x"] + r["w"], r["y"] + r["h"]))
        s = min(1.0, CELL / max(im.width, im.height))
        if s < 1.0:
            im = im.resize((max(1, round(im.width * s)), max(1, round(im.height * s))), Image.LANCZOS)
        cells.append((sprite, im, "border" in r))
    cols = WIDTH // (CELL + 30)
    rows = (len(cells) + cols - 1) // cols
    ch = CELL + 52
    block = Image.new("RGB", (WIDTH, 70 + rows * ch), (250, 250, 252))
    d = ImageDraw.Draw(block)
    d.text((20, 18), "%s  (%dx%d, %d sprites)" % (name, sheet.width, sheet.height, len(cells)),
           font=title_font, fill=(46, 58, 89))
    cw = WIDTH // cols
    for i, (sprite, im, sliced) in enumerate(cells):
        x0, y0 = (i % cols) * cw, 70 + (i // cols) * ch
        bg = checker(cw - 10, CELL + 10)
        block.paste(bg, (x0 + 5, y0))
        block.paste(im, (x0 + 5 + (cw - 10 - im.width) // 2, y0 + 5 + (CELL - im.height) // 2), im)
        label = sprite + (" [9]" if sliced else "")
        tw = d.textlength(label, font=label_font)
        d.text((x0 + (cw - tw) / 2, y0 + CELL + 16), label, font=label_font, fill=(46, 58, 89))
    return block


def main(argv):
    if not argv:
        sys.exit(__doc__)
    out = argv[0]
    names = argv[1:] or sorted(f[:-5] for f in os.listdir(ATLAS_DIR) if f.endswith(".json"))
    lf, tf = font(17), font(34)
    blocks = [atlas_block(n, lf, tf) for n in names]
    total = Image.new("RGB", (WIDTH, sum(b.height for b in blocks)), (255, 255, 255))
    y = 0
    for b in blocks:
        total.paste(b, (0, y))
        y += b.height
    total.save(out)
    print("wrote %s (%dx%d)" % (out, total.width, total.height))


if __name__ == "__main__":
    main(sys.argv[1:])
