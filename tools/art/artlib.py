#!/usr/bin/python3
"""Shared drawing helpers for the atlas generators: supersampled shapes,
gradients, soft shadows, emoji rendering and the atlas packer/writer."""

import json
import math
import os

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
ATLAS_DIR = os.path.join(ROOT, "assets", "Atlas")
EMOJI_FONT = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf"
SS = 4  # supersampling factor for everything drawn by code

# One palette for the whole game: (light, base, dark) per hue.
PAL = {
    "yellow": ((255, 236, 120), (255, 196, 40), (214, 138, 0)),
    "paleyellow": ((255, 246, 190), (255, 222, 120), (222, 168, 60)),
    "orange": ((255, 196, 110), (255, 142, 44), (207, 88, 12)),
    "green": ((170, 240, 110), (88, 200, 64), (42, 140, 40)),
    "lightgreen": ((206, 250, 150), (140, 222, 92), (86, 170, 56)),
    "cyan": ((140, 236, 255), (46, 192, 240), (18, 128, 196)),
    "blue": ((130, 190, 255), (64, 136, 236), (36, 84, 180)),
    "pink": ((255, 176, 214), (255, 104, 168), (214, 52, 124)),
    "purple": ((206, 160, 255), (150, 96, 240), (96, 52, 186)),
    "red": ((255, 150, 140), (246, 76, 76), (184, 34, 48)),
    "grey": ((232, 236, 242), (184, 192, 206), (128, 138, 156)),
    "darkgrey": ((150, 156, 170), (104, 110, 126), (66, 70, 84)),
    "navy": ((104, 126, 178), (81, 103, 149), (46, 58, 89)),
    "cream": ((255, 252, 240), (255, 244, 214), (232, 204, 150)),
    "gold": ((255, 240, 150), (255, 200, 50), (196, 120, 10)),
}
INK = (46, 58, 89)  # outline / text ink


def lerp(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(len(a)))


def with_alpha(c, a):
    return (c[0], c[1], c[2], a)


class Canvas:
    """An RGBA picture drawn at SS times its size; coordinates are final pixels."""

    def __init__(self, w, h):
        self.w, self.h = w, h
        self.img = Image.new("RGBA", (w * SS, h * SS), (0, 0, 0, 0))

    # --- masks -----------------------------------------------------------
    def mask(self):
        return Image.new("L", self.img.size, 0)

    def rrect_mask(self, box, r):
        m = self.mask()
        x0, y0, x1, y1 = [v * SS for v in box]
        ImageDraw.Draw(m).rounded_rectangle((x0, y0, x1 - 1, y1 - 1), radius=r * SS, fill=255)
        return m

    def ellipse_mask(self, box):
        m = self.mask()
        ImageDraw.Draw(m).ellipse([v * SS for v in box], fill=255)
        return m

    def poly_mask(self, pts):
        m = self.mask()
        ImageDraw.Draw(m).polygon([(x * SS, y * SS) for x, y in pts], fill=255)
        return m

    # --- fills -----------------------------------------------------------
    def fill(self, m, color, alpha=255):
        layer = Image.new("RGBA", self.img.size, with_alpha(color[:3], 255))
        if alpha != 255:
            m = m.point(lambda v: v * alpha // 255)
        layer.putalpha(m)
        self.img.alpha_composite(layer)

    def vgradient(self, m, stops, y0=None, y1=None, alpha=255):
        """Vertical gradient through the mask; stops are (t, colour) pairs."""
        y0 = 0 if y0 is None else y0
        y1 = self.h if y1 is None else y1
        col = Image.new("RGBA", (1, self.img.size[1]))
        for py in range(self.img.size[1]):
            t = (py / SS - y0) / max(1e-6, (y1 - y0))
            t = min(1.0, max(0.0, t))
            c = stops[0][1]
            for i in range(len(stops) - 1):
                if stops[i][0] <= t <= stops[i + 1][0]:
                    u = (t - stops[i][0]) / max(1e-6, stops[i + 1][0] - stops[i][0])
                    c = lerp(stops[i][1], stops[i + 1][1], u)
                    break
                if t > stops[i + 1][0]:
                    c = stops[i + 1][1]
            if len(c) == 3:
                c = c + (255,)
            col.putpixel((0, py), c)
        layer = col.resize(self.img.size)
        if alpha != 255:
            m = m.point(lambda v: v * alpha // 255)
        a = ImageChops.multiply(layer.getchannel("A"), m)
        layer.putalpha(a)
        self.img.alpha_composite(layer)

    def radial(self, center, radius, inner, outer, m=None):
        """Radial gradient from inner (centre) to outer (at radius and beyond)."""
        import numpy as np
        H, W = self.img.size[1], self.img.size[0]
        ys, xs = np.mgrid[0:H, 0:W].astype(np.float32)
        t = np.sqrt((xs / SS - center[0]) ** 2 + (ys / SS - center[1]) ** 2) / radius
        t = np.clip(t, 0.0, 1.0)[..., None]
        a = np.array(inner, np.float32)
        b = np.array(outer, np.float32)
        px = a + (b - a) * t
        layer = Image.fromarray(px.round().astype(np.uint8), "RGBA")
        if m is not None:
            layer.putalpha(ImageChops.multiply(layer.getchannel("A"), m))
        self.img.alpha_composite(layer)

    def shadow(self, m, dx=0, dy=6, blur=8, color=(30, 40, 70), alpha=90):
        s = Image.new("L", m.size, 0)
        s.paste(m, (int(dx * SS), int(dy * SS)))
        s = s.filter(ImageFilter.GaussianBlur(blur * SS))
        self.fill(s, color, alpha)

    def stroke(self, m, width, color, alpha=255):
        """An outline around the mask (dilated mask under it)."""
        size = int(width * SS) * 2 + 1
        grown = m.filter(ImageFilter.MaxFilter(size if size % 2 else size + 1))
        self.fill(grown, color, alpha)

    def paste(self, im, x, y, scale=1.0):
        """Paste a final-resolution RGBA picture at final coordinates."""
        big = im.resize((max(1, int(im.width * scale * SS)), max(1, int(im.height * scale * SS))), Image.LANCZOS)
        layer = Image.new("RGBA", self.img.size, (0, 0, 0, 0))
        layer.paste(big, (int(x * SS), int(y * SS)))
        self.img.alpha_composite(layer)

    def result(self):
        return self.img.resize((self.w, self.h), Image.LANCZOS)


def inset_mask(m, px):
    size = int(px * SS) * 2 + 1
    return m.filter(ImageFilter.MinFilter(size))


def mask_sub(a, b):
    return ImageChops.subtract(a, b)


def mask_add(a, b):
    return ImageChops.lighter(a, b)


def mask_mul(a, b):
    return ImageChops.multiply(a, b)


# --- emoji --------------------------------------------------------------
_emoji_font = None


def emoji(cp, size=None):
    """The colour emoji for a code point (int or str), trimmed; scaled so its
    longest side is `size` pixels when given."""
    global _emoji_font
    if _emoji_font is None:
        _emoji_font = ImageFont.truetype(EMOJI_FONT, 109)
    text = chr(cp) if isinstance(cp, int) else cp
    im = Image.new("RGBA", (200, 200), (0, 0, 0, 0))
    ImageDraw.Draw(im).text((30, 30), text, font=_emoji_font, embedded_color=True)
    bbox = im.getchannel("A").point(lambda v: 255 if v > 8 else 0).getbbox()
    if bbox is None:
        raise ValueError("emoji %r renders empty" % text)
    im = im.crop(bbox)
    if size:
        s = size / max(im.width, im.height)
        im = im.resize((max(1, round(im.width * s)), max(1, round(im.height * s))), Image.LANCZOS)
        if s > 1.2:
            im = im.filter(ImageFilter.UnsharpMask(radius=2, percent=50, threshold=2))
    return im


def trim(im, pad=0):
    bbox = im.getchannel("A").point(lambda v: 255 if v > 2 else 0).getbbox()
    if bbox is None:
        return im
    x0, y0, x1, y1 = bbox
    x0, y0 = max(0, x0 - pad), max(0, y0 - pad)
    x1, y1 = min(im.width, x1 + pad), min(im.height, y1 + pad)
    return im.crop((x0, y0, x1, y1))


def silhouette(im, color=(52, 58, 88)):
    sil = Image.new("RGBA", im.size, color + (255,))
    sil.putalpha(im.getchannel("A"))
    return sil


def with_soft_shadow(im, dy=4, blur=4, alpha=80, pad=10):
    """Adds a soft drop shadow under a picture (grows it by pad)."""
    out = Image.new("RGBA", (im.width + 2 * pad, im.height + 2 * pad), (0, 0, 0, 0))
    a = Image.new("L", out.size, 0)
    a.paste(im.getchannel("A"), (pad, pad + dy))
    a = a.filter(ImageFilter.GaussianBlur(blur)).point(lambda v: v * alpha // 255)
    sh = Image.new("RGBA", out.size, (30, 40, 70, 255))
    sh.putalpha(a)
    out.alpha_composite(sh)
    out.alpha_composite(im, (pad, pad))
    return out


# --- atlas --------------------------------------------------------------
class Atlas:
    def __init__(self, name, max_width=2048, padding=2):
        self.name = name
        self.max_width = max_width
        self.padding = padding
        self.items = []  # (name, image, border, pivot)

    def add(self, name, im, border=None, pivot=None):
        if any(n == name for n, *_ in self.items):
            raise ValueError("duplicate sprite %s in %s" % (name, self.name))
        self.items.append((name, im, border, pivot))

    def _pack(self, width):
        """Shelf packing, tallest first; returns placements and used height."""
        order = sorted(range(len(self.items)), key=lambda i: (-self.items[i][1].height, -self.items[i][1].width))
        p = self.padding
        x, y, shelf = p, p, 0
        place = {}
        for i in order:
            im = self.items[i][1]
            if x + im.width + p > width:
                x, y = p, y + shelf + p
                shelf = 0
            place[i] = (x, y)
            x += im.width + p
            shelf = max(shelf, im.height)
        return place, y + shelf + p

    def write(self, out_dir=ATLAS_DIR):
        widest = max(im.width for _, im, _, _ in self.items) + 2 * self.padding
        best = None
        w = 256
        while w <= self.max_width:
            if w >= widest:
                place, h = self._pack(w)
                # squarest sheet first, then the smallest
                key = (max(w, h), w * h)
                if best is None or key < best[0]:
                    best = (key, place, w, h)
            w *= 2
        _, place, w, h = best
        sheet = Image.new("RGBA", (w, h), (0, 0, 0, 0))
        sprites = {}
        for i, (name, im, border, pivot) in enumerate(self.items):
            x, y = place[i]
            sheet.paste(im, (x, y))
            entry = {"x": x, "y": y, "w": im.width, "h": im.height}
            if border:
                entry["border"] = list(border)
            if pivot:
                entry["pivot"] = list(pivot)
            sprites[name] = entry
        os.makedirs(out_dir, exist_ok=True)
        sheet.save(os.path.join(out_dir, self.name + ".png"), optimize=True)
        index = {"image": self.name + ".png", "width": w, "height": h, "sprites": sprites}
        with open(os.path.join(out_dir, self.name + ".json"), "w") as f:
            json.dump(index, f, indent=1)
            f.write("\n")
        print("%-24s %4dx%-4d %3d sprites" % (self.name, w, h, len(sprites)))


def star_points(cx, cy, r_out, r_in, n=5, rot=-90):
    pts = []
    for i in range(n * 2):
        r = r_out if i % 2 == 0 else r_in
        a = math.radians(rot + i * 180 / n)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts
