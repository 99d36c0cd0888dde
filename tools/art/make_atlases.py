#!/usr/bin/python3
"""Generates every atlas under assets/Atlas/ (PNG + JSON index).

Run by hand after changing the art: tools/art/make_atlases.py [ATLAS ...]
With no arguments all atlases are rebuilt. The outputs are committed."""

import math
import multiprocessing
import os
import random
import sys

from PIL import Image, ImageChops, ImageDraw, ImageFilter

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from artlib import (HERE, INK, PAL, SS, Atlas, Canvas, emoji, inset_mask, lerp, mask_add, mask_mul,  # noqa: E402
                    mask_sub, silhouette, star_points, trim, with_alpha, with_soft_shadow)

ANIMAL_SIZE = 256  # twice the size the pets are shown on the board


def soften(m, r):
    """Rounds the corners of a mask."""
    b = m.filter(ImageFilter.GaussianBlur(r * SS))
    return b.point(lambda v: max(0, min(255, (v - 128) * 3 + 128)))


def thick_line(c, m, pts, width):
    d = ImageDraw.Draw(m)
    sp = [(x * SS, y * SS) for x, y in pts]
    d.line(sp, fill=255, width=int(width * SS), joint="curve")
    r = width * SS / 2
    for x, y in (sp[0], sp[-1]):
        d.ellipse((x - r, y - r, x + r, y + r), fill=255)
    return m


def arc_band(c, center, r_out, r_in, a0, a1):
    cx, cy = center
    m = c.mask()
    d = ImageDraw.Draw(m)
    d.pieslice([(cx - r_out) * SS, (cy - r_out) * SS, (cx + r_out) * SS, (cy + r_out) * SS], a0, a1, fill=255)
    d.ellipse([(cx - r_in) * SS, (cy - r_in) * SS, (cx + r_in) * SS, (cy + r_in) * SS], fill=0)
    return m


# --- buttons and panels ---------------------------------------------------
def button(w, h, hue, pressed=False, r=None, lip=12, pad=10):
    light, base, dark = PAL[hue]
    r = r if r is not None else min(40, h // 2 - 4)
    W, H = w + 2 * pad, h + 2 * pad
    c = Canvas(W, H)
    sink = lip - 4 if pressed else 0
    body = c.rrect_mask((pad, pad + sink, pad + w, pad + h), r)
    c.shadow(body, dy=2 if pressed else 5, blur=4, alpha=70)
    c.stroke(body, 2.5, lerp(dark, (30, 30, 50), 0.35))
    c.fill(body, dark)
    face = c.rrect_mask((pad, pad + sink, pad + w, pad + h - (4 if pressed else lip)), r)
    top, bottom = (lerp(light, base, 0.3), lerp(base, dark, 0.25)) if pressed else (light, base)
    c.vgradient(face, [(0, top), (0.55, base), (1, bottom)], pad + sink, pad + h - lip)
    inner = inset_mask(face, 3)
    c.vgradient(mask_sub(face, inner), [(0, (255, 255, 255, 150)), (0.5, (255, 255, 255, 0))], pad + sink, pad + h - lip)
    gloss = c.rrect_mask((pad + 10, pad + sink + 6, pad + w - 10, pad + sink + 6 + (h - lip) * 0.38), max(4, r - 10))
    c.vgradient(gloss, [(0, (255, 255, 255, 130)), (1, (255, 255, 255, 25))], pad + sink + 6,
                pad + sink + 6 + (h - lip) * 0.38)
    border = [pad + r, pad + r + sink, pad + r, pad + r + lip]
    return c.result(), border


def panel(w, h, hue="cream", r=36, pad=14, rim=None, inner=False):
    light, base, dark = PAL[hue]
    c = Canvas(w + 2 * pad, h + 2 * pad)
    body = c.rrect_mask((pad, pad, pad + w, pad + h), r)
    if not inner:
        c.shadow(body, dy=8, blur=9, alpha=80)
    if rim:
        c.fill(body, PAL[rim][2] if inner else PAL[rim][1])
        face = inset_mask(body, 7)
        c.fill(inset_mask(body, 5), PAL[rim][0])
    else:
        face = body
    c.vgradient(face, [(0, light), (1, base)], pad, pad + h)
    if inner:
        # a sunken look: dark top inner edge
        top = mask_sub(face, c.rrect_mask((pad + 6, pad + 12, pad + w - 6, pad + h), r))
        c.fill(top.filter(ImageFilter.GaussianBlur(2 * SS)), dark, 110)
    else:
        hl = mask_sub(face, c.rrect_mask((pad, pad + 4, pad + w, pad + h + 4), r))
        c.fill(hl, (255, 255, 255), 160)
    b = pad + r + 8
    return c.result(), [b, b, b, b]


def slot(w, h, hue, r=32, pad=6):
    """A sunken tile (board pits)."""
    light, base, dark = PAL[hue]
    c = Canvas(w + 2 * pad, h + 2 * pad)
    body = c.rrect_mask((pad, pad, pad + w, pad + h), r)
    c.fill(body, (255, 255, 255), 150)
    inner = inset_mask(body, 5)
    c.vgradient(inner, [(0, lerp(base, dark, 0.4)), (0.25, base), (1, light)], pad, pad + h)
    top = mask_sub(inner, c.rrect_mask((pad + 4, pad + 14, pad + w - 4, pad + h - 2), r))
    c.fill(top.filter(ImageFilter.GaussianBlur(3 * SS)), dark, 130)
    return c, [pad + r + 4] * 4


def bar_track(w, h, pad=4):
    c = Canvas(w + 2 * pad, h + 2 * pad)
    r = h // 2
    body = c.rrect_mask((pad, pad, pad + w, pad + h), r)
    c.fill(body, (40, 46, 80), 190)
    inner = inset_mask(body, 3)
    c.vgradient(inner, [(0, (24, 30, 58, 230)), (1, (70, 82, 120, 230))], pad, pad + h)
    return c.result(), [pad + r + 2, pad + r // 2, pad + r + 2, pad + r // 2]


def bar_fill(w, h, hue, pad=2):
    light, base, dark = PAL[hue]
    c = Canvas(w + 2 * pad, h + 2 * pad)
    r = h // 2
    body = c.rrect_mask((pad, pad, pad + w, pad + h), r)
    c.fill(body, dark)
    face = c.rrect_mask((pad, pad, pad + w, pad + h - 4), r)
    c.vgradient(face, [(0, light), (1, base)], pad, pad + h - 4)
    gl = c.rrect_mask((pad + r * 0.6, pad + 3, pad + w - r * 0.6, pad + h * 0.42), r // 3)
    c.fill(gl, (255, 255, 255), 120)
    return c.result(), [pad + r, pad + r // 2, pad + r, pad + r // 2]


# --- glyph icons ------------------------------------------------------------
def glyph(size, draw, fill=(255, 255, 255), outline=INK, outline_w=3.5, shadow=True):
    """A white glyph with a dark outline and soft shadow; draw(c, m) paints the mask."""
    pad = 8
    c = Canvas(size + 2 * pad, size + 2 * pad)
    m = c.mask()
    draw(c, m, pad, size)
    if shadow:
        c.shadow(m, dy=3, blur=2.5, alpha=90)
    if outline:
        c.stroke(m, outline_w, outline, 235)
    c.fill(m, fill)
    if fill == (255, 255, 255):
        c.vgradient(m, [(0, (255, 255, 255, 0)), (0.6, (255, 255, 255, 0)), (1, (210, 220, 240, 255))], pad, pad + size)
    return trim(c.result(), 1)


def white_glyph(size, draw):
    """A plain white glyph for tinting by the game."""
    pad = 4
    c = Canvas(size + 2 * pad, size + 2 * pad)
    m = c.mask()
    draw(c, m, pad, size)
    c.fill(m, (255, 255, 255))
    return trim(c.result(), 1)


def d_close(c, m, p, s):
    thick_line(c, m, [(p + s * .2, p + s * .2), (p + s * .8, p + s * .8)], s * .2)
    thick_line(c, m, [(p + s * .8, p + s * .2), (p + s * .2, p + s * .8)], s * .2)


def d_tick(c, m, p, s):
    thick_line(c, m, [(p + s * .14, p + s * .52), (p + s * .4, p + s * .78), (p + s * .88, p + s * .22)], s * .18)


def d_back(c, m, p, s):
    thick_line(c, m, [(p + s * .52, p + s * .18), (p + s * .2, p + s * .5), (p + s * .52, p + s * .82)], s * .18)
    thick_line(c, m, [(p + s * .24, p + s * .5), (p + s * .84, p + s * .5)], s * .18)


def d_gear(c, m, p, s):
    cx = cy = p + s / 2
    pts = []
    teeth = 8
    for i in range(teeth * 4):
        a = 2 * math.pi * i / (teeth * 4)
        rr = s * (.47 if (i % 4) in (1, 2) else .36)
        pts.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
    g = c.poly_mask(pts)
    g = soften(g, 1.2)
    hole = c.ellipse_mask((cx - s * .15, cy - s * .15, cx + s * .15, cy + s * .15))
    m.paste(mask_sub(g, hole))


def d_home(c, m, p, s):
    roof = c.poly_mask([(p + s * .5, p + s * .08), (p + s * .96, p + s * .5), (p + s * .04, p + s * .5)])
    body = c.rrect_mask((p + s * .18, p + s * .42, p + s * .82, p + s * .92), s * .06)
    door = c.rrect_mask((p + s * .41, p + s * .6, p + s * .59, p + s * .96), s * .06)
    m.paste(mask_sub(soften(mask_add(roof, body), 1), door))


def d_retry(c, m, p, s):
    cx = cy = p + s / 2
    band = arc_band(c, (cx, cy), s * .42, s * .26, -60, 250)
    head = c.poly_mask([(cx + s * .08, cy - s * .52), (cx + s * .44, cy - s * .36), (cx + s * .12, cy - s * .08)])
    m.paste(soften(mask_add(band, head), 0.8))


def d_step_back(c, m, p, s):
    cx, cy = p + s * .52, p + s * .56
    band = arc_band(c, (cx, cy), s * .38, s * .2, 180, 360 + 90)
    band = mask_mul(band, c.rrect_mask((p, p, p + s, cy + s * .5), 0))
    head = c.poly_mask([(p + s * .02, cy), (p + s * .36, cy), (p + s * .19, cy + s * .3)])
    m.paste(soften(mask_add(band, head), 0.8))


def d_skip(c, m, p, s):
    a = c.poly_mask([(p + s * .06, p + s * .2), (p + s * .46, p + s * .5), (p + s * .06, p + s * .8)])
    b = c.poly_mask([(p + s * .42, p + s * .2), (p + s * .82, p + s * .5), (p + s * .42, p + s * .8)])
    bar = c.rrect_mask((p + s * .82, p + s * .2, p + s * .95, p + s * .8), s * .04)
    m.paste(soften(mask_add(mask_add(a, b), bar), 1))


def d_play(c, m, p, s):
    m.paste(soften(c.poly_mask([(p + s * .22, p + s * .12), (p + s * .9, p + s * .5), (p + s * .22, p + s * .88)]), 1.5))


def d_music(c, m, p, s):
    h1 = c.ellipse_mask((p + s * .06, p + s * .66, p + s * .38, p + s * .9))
    h2 = c.ellipse_mask((p + s * .56, p + s * .56, p + s * .88, p + s * .8))
    st1 = c.rrect_mask((p + s * .29, p + s * .16, p + s * .38, p + s * .8), 2)
    st2 = c.rrect_mask((p + s * .79, p + s * .06, p + s * .88, p + s * .7), 2)
    beam = c.poly_mask([(p + s * .29, p + s * .16), (p + s * .88, p + s * .04), (p + s * .88, p + s * .2),
                        (p + s * .29, p + s * .32)])
    for x in (h1, h2, st1, st2, beam):
        m.paste(mask_add(m, x))


def d_sound(c, m, p, s):
    spk = c.poly_mask([(p + s * .04, p + s * .36), (p + s * .24, p + s * .36), (p + s * .5, p + s * .12),
                       (p + s * .5, p + s * .88), (p + s * .24, p + s * .64), (p + s * .04, p + s * .64)])
    m.paste(soften(spk, 1))
    for ro, ri in ((.26, .18), (.42, .34)):
        band = arc_band(c, (p + s * .5, p + s * .5), s * ro, s * ri, -50, 50)
        m.paste(mask_add(m, band))


def d_vibration(c, m, p, s):
    ph = c.rrect_mask((p + s * .3, p + s * .08, p + s * .7, p + s * .92), s * .08)
    scr = c.rrect_mask((p + s * .36, p + s * .18, p + s * .64, p + s * .74), s * .03)
    btn = c.ellipse_mask((p + s * .46, p + s * .78, p + s * .54, p + s * .86))
    m.paste(mask_add(mask_sub(ph, scr), btn))
    for side in (-1, 1):
        x0 = p + s * (.5 + side * .32)
        pts = [(x0, p + s * .3), (x0 + side * s * .07, p + s * .4), (x0, p + s * .5),
               (x0 + side * s * .07, p + s * .6), (x0, p + s * .7)]
        thick_line(c, m, pts, s * .06)


def d_lock(c, m, p, s):
    body = c.rrect_mask((p + s * .16, p + s * .42, p + s * .84, p + s * .94), s * .1)
    shackle = arc_band(c, (p + s * .5, p + s * .42), s * .28, s * .16, 180, 360)
    legs = mask_add(c.rrect_mask((p + s * .22, p + s * .4, p + s * .34, p + s * .5), 0),
                    c.rrect_mask((p + s * .66, p + s * .4, p + s * .78, p + s * .5), 0))
    hole = c.ellipse_mask((p + s * .44, p + s * .58, p + s * .56, p + s * .7))
    m.paste(mask_sub(mask_add(mask_add(body, shackle), legs), hole))


# --- emoji composition -------------------------------------------------------
def badge(main_cp, badge_cp, size=128, bsize=0.5, pos=(0.55, 0.55)):
    """An emoji with a smaller one in a white disc at its corner."""
    c = Canvas(size, size)
    im = emoji(main_cp, int(size * 0.86))
    c.paste(im, (size - im.width) / 2 - size * 0.05, (size - im.height) / 2 - size * 0.05)
    bs = size * bsize
    bx, by = size * pos[0], size * pos[1]
    disc = c.ellipse_mask((bx - 2, by - 2, bx + bs - 2, by + bs - 2))
    c.shadow(disc, dy=2, blur=2, alpha=90)
    c.fill(disc, (255, 255, 255))
    b = emoji(badge_cp, int(bs * 0.72))
    c.paste(b, bx - 2 + (bs - b.width) / 2, by - 2 + (bs - b.height) / 2)
    return trim(c.result(), 1)


def pile(cp, size, n=3):
    c = Canvas(size, size)
    e = emoji(cp, int(size * 0.62))
    spots = [(0.02, 0.36), (0.36, 0.36), (0.19, 0.04)] if n == 3 else [(0.19, 0.19)]
    for x, y in spots:
        c.paste(e, size * x, size * y)
    return trim(c.result(), 1)


def round_icon_button(hue, size=120):
    light, base, dark = PAL[hue]
    pad = 8
    c = Canvas(size + 2 * pad, size + 2 * pad)
    body = c.ellipse_mask((pad, pad, pad + size, pad + size))
    c.shadow(body, dy=5, blur=4, alpha=80)
    c.stroke(body, 2.5, lerp(dark, (30, 30, 50), 0.35))
    c.fill(body, dark)
    face = c.ellipse_mask((pad, pad, pad + size, pad + size - 9))
    c.vgradient(face, [(0, light), (1, base)], pad, pad + size - 9)
    gl = c.ellipse_mask((pad + size * .2, pad + 6, pad + size * .8, pad + size * .42))
    c.vgradient(gl, [(0, (255, 255, 255, 140)), (1, (255, 255, 255, 20))], pad + 6, pad + size * .42)
    return c.result()


def disc_icon(hue, draw, size=96):
    """A coloured disc with a white glyph (tick, cross)."""
    light, base, dark = PAL[hue]
    pad = 6
    c = Canvas(size + 2 * pad, size + 2 * pad)
    body = c.ellipse_mask((pad, pad, pad + size, pad + size))
    c.shadow(body, dy=4, blur=3, alpha=80)
    c.fill(body, (255, 255, 255))
    face = inset_mask(body, 5)
    c.vgradient(face, [(0, light), (1, dark)], pad, pad + size)
    m = c.mask()
    draw(c, m, pad + size * .2, size * .6)
    c.shadow(m, dy=2, blur=1.5, alpha=70)
    c.fill(m, (255, 255, 255))
    return c.result()


def star(size, hue="gold", empty=False):
    light, base, dark = PAL[hue] if not empty else ((196, 206, 226), (150, 164, 194), (96, 108, 140))
    pad = 8
    c = Canvas(size + 2 * pad, size + 2 * pad)
    cx, cy = pad + size / 2, pad + size * 0.53
    m = soften(c.poly_mask(star_points(cx, cy, size * .52, size * .25)), size * .03)
    c.shadow(m, dy=4, blur=3, alpha=80)
    c.stroke(m, 3, lerp(dark, (60, 30, 0), 0.3) if not empty else (80, 90, 120))
    c.vgradient(m, [(0, light), (0.6, base), (1, dark)], pad, pad + size)
    inner = soften(c.poly_mask(star_points(cx, cy - size * .02, size * .34, size * .16)), size * .03)
    c.vgradient(inner, [(0, (255, 255, 255, 120)), (1, (255, 255, 255, 0))], pad + size * .1, pad + size * .7)
    return c.result()


def dot(hue, size=56):
    light, base, dark = PAL[hue]
    pad = 5
    c = Canvas(size + 2 * pad, size + 2 * pad)
    body = c.ellipse_mask((pad, pad, pad + size, pad + size))
    c.shadow(body, dy=3, blur=2.5, alpha=90)
    c.fill(body, (255, 255, 255))
    face = inset_mask(body, 5)
    c.radial((pad + size * .4, pad + size * .35), size * .75, with_alpha(light, 255), with_alpha(dark, 255), face)
    hl = c.ellipse_mask((pad + size * .26, pad + size * .18, pad + size * .52, pad + size * .38))
    c.fill(hl.filter(ImageFilter.GaussianBlur(SS)), (255, 255, 255), 200)
    return c.result()


def gift_box(body_hue, ribbon_hue, size=200):
    bl, bb, bd = PAL[body_hue]
    rl, rb, rd = PAL[ribbon_hue]
    c = Canvas(size, size)
    s = size
    base = c.rrect_mask((s * .14, s * .42, s * .86, s * .92), s * .06)
    lid = c.rrect_mask((s * .08, s * .3, s * .92, s * .48), s * .06)
    c.shadow(mask_add(base, lid), dy=6, blur=5, alpha=90)
    outline = lerp(bd, (40, 20, 40), 0.45)
    c.stroke(mask_add(base, lid), 3, outline)
    c.vgradient(base, [(0, bb), (1, bd)], s * .42, s * .92)
    c.vgradient(lid, [(0, bl), (1, bb)], s * .3, s * .48)
    c.fill(c.rrect_mask((s * .14, s * .48, s * .86, s * .53), 0), bd, 130)
    rib = mask_add(c.rrect_mask((s * .43, s * .3, s * .57, s * .92), 0), c.mask())
    c.vgradient(mask_mul(rib, mask_add(base, lid)), [(0, rl), (1, rb)], s * .3, s * .92)
    # bow
    for side in (-1, 1):
        loop = c.ellipse_mask((s * .5 + side * s * .02 - (s * .26 if side < 0 else 0), s * .1,
                               s * .5 + side * s * .02 + (s * .26 if side > 0 else 0), s * .34))
        hole = c.ellipse_mask((s * .5 + side * s * .08 - (s * .12 if side < 0 else 0), s * .17,
                               s * .5 + side * s * .08 + (s * .12 if side > 0 else 0), s * .27))
        lm = mask_sub(loop, hole)
        c.stroke(lm, 2.5, outline)
        c.vgradient(lm, [(0, rl), (1, rd)], s * .1, s * .34)
    knot = c.ellipse_mask((s * .42, s * .2, s * .58, s * .34))
    c.stroke(knot, 2.5, outline)
    c.vgradient(knot, [(0, rl), (1, rb)], s * .2, s * .34)
    gl = c.rrect_mask((s * .16, s * .32, s * .4, s * .36), s * .02)
    c.fill(gl, (255, 255, 255), 150)
    sparkle_mask = c.poly_mask(star_points(s * .78, s * .62, s * .07, s * .02, 4, -90))
    c.fill(sparkle_mask, (255, 255, 255), 220)
    return trim(c.result(), 1)


def sparkle(size, color=(255, 255, 255)):
    c = Canvas(size, size)
    cx = cy = size / 2
    c.radial((cx, cy), size / 2, with_alpha(color, 150), with_alpha(color, 0))
    m = soften(c.poly_mask(star_points(cx, cy, size * .48, size * .08, 4, -90)), size * .01)
    c.fill(m, color)
    return c.result()


def puff(size):
    c = Canvas(size, size)
    m = c.mask()
    rnd = random.Random(7)
    for _ in range(7):
        r = size * rnd.uniform(.13, .19)
        x = size / 2 + rnd.uniform(-.14, .14) * size
        y = size / 2 + rnd.uniform(-.1, .1) * size
        m = mask_add(m, c.ellipse_mask((x - r, y - r, x + r, y + r)))
    m = m.filter(ImageFilter.GaussianBlur(size * .05 * SS))
    c.vgradient(m, [(0, (255, 255, 255)), (1, (214, 226, 244))], size * .2, size * .8)
    return c.result()


def confetti(color, w=18, h=30, angle=0):
    c = Canvas(40, 40)
    m = c.rrect_mask((20 - w / 2, 20 - h / 2, 20 + w / 2, 20 + h / 2), 3)
    m = m.rotate(angle, resample=Image.BICUBIC)
    c.fill(m, color)
    hl = c.rrect_mask((20 - w / 2, 20 - h / 2, 20, 20 + h / 2), 3).rotate(angle, resample=Image.BICUBIC)
    c.fill(mask_mul(hl, m), (255, 255, 255), 70)
    return trim(c.result(), 1)


def rays(size, n=14, color=(255, 246, 200)):
    c = Canvas(size, size)
    cx = cy = size / 2
    m = c.mask()
    d = ImageDraw.Draw(m)
    for i in range(n):
        a = 360 * i / n
        d.pieslice([0, 0, size * SS, size * SS], a - 360 / n / 4, a + 360 / n / 4, fill=255)
    c.fill(m, color)
    edge = Canvas(size, size)
    edge.radial((cx, cy), size / 2, (0, 0, 0, 0), (0, 0, 0, 255))
    c.img.putalpha(ImageChops.subtract(c.img.getchannel("A"), edge.img.getchannel("A")))
    c.radial((cx, cy), size * .3, with_alpha(color, 200), with_alpha(color, 0))
    return c.result()


def glow(size, color=(255, 255, 255)):
    c = Canvas(size, size)
    c.radial((size / 2, size / 2), size / 2, with_alpha(color, 255), with_alpha(color, 0))
    return c.result()


def cloud_half(w=640, h=1280, left=True):
    c = Canvas(w, h)
    rnd = random.Random(3 if left else 5)
    m = c.rrect_mask((0, 0, w - 250, h), 0)
    bumps = []
    y = -40
    while y < h + 80:
        r = rnd.uniform(110, 170)
        bumps.append((w - 200 + rnd.uniform(-30, 25), y, r))
        y += r * 1.1
    for _ in range(10):
        bumps.append((rnd.uniform(60, w - 220), rnd.uniform(0, h), rnd.uniform(90, 170)))
    # shade first, then the white tops, so each bump reads as a puff
    shade = c.mask()
    for x, y, r in bumps:
        shade = mask_add(shade, c.ellipse_mask((x - r, y - r + 14, x + r, y + r + 14)))
    c.fill(mask_add(shade, m), (196, 214, 240))
    top = m
    for x, y, r in bumps:
        top = mask_add(top, c.ellipse_mask((x - r, y - r, x + r, y + r - 10)))
    c.vgradient(top, [(0, (255, 255, 255)), (1, (236, 244, 255))])
    for x, y, r in bumps[:len(bumps) - 10]:
        hl = c.ellipse_mask((x - r * .5, y - r * .8, x + r * .2, y - r * .35))
        c.fill(hl.filter(ImageFilter.GaussianBlur(8 * SS)), (255, 255, 255), 200)
    im = c.result()
    return im if left else im.transpose(Image.FLIP_LEFT_RIGHT)


# --- atlases -------------------------------------------------------------------
def read_animals():
    rows = []
    with open(os.path.join(HERE, "animals.tsv")) as f:
        lines = f.read().splitlines()
    for line in lines[1:]:
        if line.strip():
            level, name, english, cp = line.split("\t")
            rows.append((int(level), name, english, int(cp, 16)))
    return rows


def animal_atlas():
    a = Atlas("AnimalAtlas", max_width=4096)
    for level, name, _, cp in read_animals():
        im = emoji(cp, ANIMAL_SIZE)
        a.add(name, im, pivot=[0.5, 0.5])
        a.add(name + "_shadow", silhouette(im), pivot=[0.5, 0.5])
    return a


def common_atlas():
    a = Atlas("CommonAtlas")
    # currency and reward icons
    a.add("icon_coin_x1", with_soft_shadow(emoji(0x1FA99, 96), dy=3, blur=3, pad=6))
    a.add("icon_coin_x3", with_soft_shadow(pile(0x1FA99, 200), dy=4, blur=4))
    a.add("icon_gem_x1", with_soft_shadow(emoji(0x1F48E, 96), dy=3, blur=3, pad=6))
    a.add("icon_gem_x3", with_soft_shadow(pile(0x1F48E, 200), dy=4, blur=4))
    a.add("icon_animal_x1", with_soft_shadow(emoji(0x1F43E, 96), dy=3, blur=3, pad=6))
    a.add("icon_star", with_soft_shadow(emoji(0x2B50, 96), dy=3, blur=3, pad=6))
    a.add("icon_lock", with_soft_shadow(emoji(0x1F512, 96), dy=3, blur=3, pad=6))
    a.add("icon_map", with_soft_shadow(emoji(0x1F5FA, 110), dy=3, blur=3, pad=6))
    a.add("icon_scenery", with_soft_shadow(emoji(0x1F3DD, 110), dy=3, blur=3, pad=6))
    a.add("icon_hint", with_soft_shadow(emoji(0x1F4A1, 96), dy=3, blur=3, pad=6))
    a.add("icon_free_coins", with_soft_shadow(badge(0x1F4B0, 0x2728, 120), dy=3, blur=3, pad=6))
    a.add("icon_free_gems", with_soft_shadow(badge(0x1F48E, 0x1F381, 120), dy=3, blur=3, pad=6))
    a.add("icon_auto_merge", with_soft_shadow(badge(0x1F9F2, 0x1F43E, 120), dy=3, blur=3, pad=6))
    a.add("icon_auto_tap", with_soft_shadow(badge(0x1F446, 0x23F1, 120), dy=3, blur=3, pad=6))
    a.add("icon_tap_revenue", with_soft_shadow(badge(0x1F446, 0x1FA99, 120), dy=3, blur=3, pad=6))
    a.add("icon_idle_revenue", with_soft_shadow(badge(0x23F3, 0x1FA99, 120), dy=3, blur=3, pad=6))
    a.add("icon_building", with_soft_shadow(emoji(0x1F3E1, 110), dy=3, blur=3, pad=6))
    a.add("icon_balloon", with_soft_shadow(emoji(0x1F388, 110), dy=3, blur=3, pad=6))
    a.add("icon_upgrade", with_soft_shadow(badge(0x1F4C8, 0x1F48E, 120), dy=3, blur=3, pad=6))
    a.add("icon_grid", grid_icon(110))
    a.add("icon_exchange", with_soft_shadow(badge(0x1F31F, 0x1F48E, 120), dy=3, blur=3, pad=6))
    # white glyphs with an ink outline, for coloured buttons
    a.add("icon_video", video_badge(110))
    a.add("icon_close", glyph(72, d_close))
    a.add("icon_back", glyph(80, d_back))
    a.add("icon_settings", glyph(88, d_gear))
    a.add("icon_home", glyph(88, d_home))
    a.add("icon_retry", glyph(84, d_retry))
    a.add("icon_skip", glyph(84, d_skip))
    a.add("icon_step_back", glyph(84, d_step_back))
    a.add("icon_play", glyph(72, d_play))
    a.add("icon_tick", glyph(80, d_tick, fill=(255, 255, 255), outline=PAL["green"][2]))
    a.add("icon_cross", glyph(72, d_close, fill=(255, 255, 255), outline=PAL["red"][2]))
    a.add("tick", disc_icon("green", d_tick))
    a.add("cross", disc_icon("red", d_close))
    # buttons: every colour with its pressed look, nine-sliced
    for hue in ("green", "yellow", "orange", "blue", "cyan", "pink", "purple", "red", "grey"):
        im, border = button(220, 116, hue)
        a.add("btn_" + hue, im, border)
        im, border = button(220, 116, hue, pressed=True)
        a.add("btn_" + hue + "_pressed", im, border)
    for hue in ("blue", "red", "green", "yellow", "purple"):
        a.add("btn_round_" + hue, round_icon_button(hue))
    # panels and windows
    im, b = panel(300, 240, "cream", rim="yellow")
    a.add("window_bg", im, b)
    im, b = panel(300, 240, "cream")
    a.add("panel_cream", im, b)
    a.add("panel_white", *panel_white(240, 200))
    a.add("panel_inner", *panel(220, 160, "cream", r=26, inner=True, pad=2))
    a.add("panel_blue", *panel(240, 200, "blue", r=30))
    a.add("ribbon_title", *ribbon(520, 110, "red"))
    a.add("ribbon_title_blue", *ribbon(520, 110, "blue"))
    a.add("toast_bg", *toast(360, 84))
    a.add("badge_red", dot("red", 40))
    # progress bars
    a.add("progress_bg", *bar_track(240, 40))
    for hue in ("green", "yellow", "blue", "pink"):
        a.add("progress_fill_" + hue, *bar_fill(240, 36, hue))
    # transition clouds
    a.add("cloud_left", cloud_half(left=True), pivot=[1.0, 0.5])
    a.add("cloud_right", cloud_half(left=False), pivot=[0.0, 0.5])
    # result stars, tutorial hand
    a.add("star_full", star(150))
    a.add("star_empty", star(150, empty=True))
    a.add("hand_point", with_soft_shadow(emoji(0x1F446, 150), dy=5, blur=5, pad=10), pivot=[0.35, 0.05])
    # particles and effects
    a.add("particle_coin", emoji(0x1FA99, 48))
    a.add("particle_gem", emoji(0x1F48E, 48))
    a.add("particle_star", star(40))
    a.add("particle_sparkle", sparkle(64))
    a.add("particle_cloud", puff(96))
    for i, (hue, ang) in enumerate((("red", 10), ("yellow", -25), ("blue", 40), ("green", -5), ("pink", 60),
                                    ("purple", -50))):
        a.add("particle_confetti_%d" % (i + 1), confetti(PAL[hue][1], angle=ang))
    a.add("particle_confetti_white", confetti((255, 255, 255)))
    a.add("fx_rays", rays(384))
    a.add("fx_glow", glow(128))
    a.add("shadow_blob", shadow_blob(128, 48))
    a.add("white", Image.new("RGBA", (8, 8), (255, 255, 255, 255)), [2, 2, 2, 2])
    return a


def grid_icon(size):
    tile, _ = slot(size - 24, size - 24, "grey", r=20, pad=4)
    t = tile.result()
    c = Canvas(size, size)
    c.paste(t, 0, 0)
    bs = size * .5
    disc = c.ellipse_mask((size - bs - 2, size - bs - 2, size - 2, size - 2))
    c.shadow(disc, dy=2, blur=2, alpha=90)
    c.fill(disc, (255, 255, 255))
    e = emoji(0x1F513, int(bs * .72))
    c.paste(e, size - bs - 2 + (bs - e.width) / 2, size - bs - 2 + (bs - e.height) / 2)
    return trim(c.result(), 1)


def video_badge(size):
    pad = 6
    c = Canvas(size + 2 * pad, int(size * .8) + 2 * pad)
    h = int(size * .8)
    body = c.rrect_mask((pad, pad, pad + size, pad + h), size * .2)
    c.shadow(body, dy=3, blur=2.5, alpha=90)
    c.fill(body, (255, 255, 255))
    face = inset_mask(body, 5)
    c.vgradient(face, [(0, PAL["pink"][0]), (1, PAL["purple"][1])], pad, pad + h)
    tri = soften(c.poly_mask([(pad + size * .38, pad + h * .26), (pad + size * .7, pad + h * .5),
                              (pad + size * .38, pad + h * .74)]), 1.2)
    c.fill(tri, (255, 255, 255))
    return c.result()


def panel_white(w, h, r=30, pad=12):
    c = Canvas(w + 2 * pad, h + 2 * pad)
    body = c.rrect_mask((pad, pad, pad + w, pad + h), r)
    c.shadow(body, dy=6, blur=7, alpha=70)
    c.fill(body, (214, 222, 236))
    face = c.rrect_mask((pad, pad, pad + w, pad + h - 6), r)
    c.vgradient(face, [(0, (255, 255, 255)), (1, (244, 247, 252))], pad, pad + h)
    b = pad + r + 6
    return c.result(), [b, b, b, b + 6]


def ribbon(w, h, hue, pad=10):
    light, base, dark = PAL[hue]
    c = Canvas(w + 2 * pad, h + 2 * pad)
    tail = h * .7
    y0, y1 = pad + h * .3, pad + h
    for x0, x1, nx in ((pad, pad + tail, pad + tail * .35), (pad + w - tail, pad + w, pad + w - tail * .35)):
        m = c.poly_mask([(x0, y0), (x1, y0), (x1, y1), (x0, y1), (nx, (y0 + y1) / 2)] if x0 == pad else
                        [(x0, y0), (x1, y0), (nx, (y0 + y1) / 2), (x1, y1), (x0, y1)])
        c.fill(m, lerp(dark, (0, 0, 0), 0.2))
    band = c.rrect_mask((pad + tail * .6, pad, pad + w - tail * .6, pad + h * .82), 16)
    c.shadow(band, dy=5, blur=4, alpha=80)
    c.stroke(band, 3, lerp(dark, (30, 20, 30), .3))
    c.vgradient(band, [(0, light), (0.5, base), (1, dark)], pad, pad + h * .82)
    gl = c.rrect_mask((pad + tail * .6 + 12, pad + 6, pad + w - tail * .6 - 12, pad + h * .3), 10)
    c.fill(gl, (255, 255, 255), 90)
    bx = int(pad + tail + 20)
    return c.result(), [bx, 0, bx, 0]


def toast(w, h, pad=8):
    c = Canvas(w + 2 * pad, h + 2 * pad)
    r = h // 2
    body = c.rrect_mask((pad, pad, pad + w, pad + h), r)
    c.shadow(body, dy=4, blur=4, alpha=80)
    c.fill(body, (255, 255, 255), 200)
    face = inset_mask(body, 3)
    c.vgradient(face, [(0, (70, 84, 130, 235)), (1, (40, 48, 84, 235))], pad, pad + h)
    b = pad + r + 2
    return c.result(), [b, b - 10, b, b - 10]


def shadow_blob(w, h):
    c = Canvas(w, h)
    m = c.ellipse_mask((6, 6, w - 6, h - 6)).filter(ImageFilter.GaussianBlur(6 * SS))
    c.fill(m, (30, 40, 60), 130)
    return c.result()


def menu_atlas():
    a = Atlas("MenuViewAtlas")
    c, b = slot(210, 210, "grey")
    a.add("grid_grey", c.result(), b)
    c, b = slot(210, 210, "darkgrey")
    lock = emoji(0x1F512, 84)
    c.paste(lock, 6 + (210 - lock.width) / 2, 6 + (210 - lock.height) / 2)
    a.add("grid_locked", c.result())
    c, b = slot(210, 210, "purple")
    v = video_badge(96)
    c.paste(v, 6 + (210 - v.width) / 2, 6 + (210 - v.height) / 2 - 14)
    m = c.mask()
    plus = [(6 + 105, 6 + 150), (6 + 105, 6 + 186)]
    thick_line(c, m, plus, 12)
    thick_line(c, m, [(6 + 87, 6 + 168), (6 + 123, 6 + 168)], 12)
    c.stroke(m, 2.5, PAL["purple"][2])
    c.fill(m, (255, 255, 255))
    a.add("grid_ad", c.result())
    a.add("sprite_box_gold", gift_box("gold", "red"))
    a.add("sprite_box_purple", gift_box("purple", "gold"))
    im, b = button(240, 150, "grey", r=36)
    a.add("btn_grey_side", im, b)
    im, b = button(280, 170, "yellow", r=40)
    a.add("btn_yellow_center", im, b)
    im, b = button(240, 150, "paleyellow", r=36)
    a.add("btn_yellow_side", im, b)
    a.add("recycle_bin", recycle_bin(150, False))
    a.add("recycle_bin_open", recycle_bin(150, True))
    a.add("bar_top", *top_bar(400, 140))
    a.add("bar_bottom", *bottom_bar(400, 200))
    a.add("panel_counter", *counter_pill(240, 72))
    a.add("panel_board", *board_panel(400, 400))
    a.add("badge_level", level_badge(120))
    a.add("bar_exp_bg", *bar_track(240, 30))
    a.add("bar_exp_fill", *bar_fill(240, 26, "cyan"))
    a.add("btn_boost", round_icon_button("blue", 128))
    a.add("label_timer", *counter_pill(160, 44, dark=True))
    a.add("btn_plus", plus_button(64))
    a.add("arrow_left", glyph(64, d_back))
    a.add("arrow_right", glyph(64, d_back).transpose(Image.FLIP_LEFT_RIGHT))
    return a


def recycle_bin(size, open_lid):
    s = size
    c = Canvas(s, s)
    light, base, dark = PAL["green"]
    body = c.poly_mask([(s * .22, s * .36), (s * .78, s * .36), (s * .72, s * .94), (s * .28, s * .94)])
    body = soften(body, 2)
    lid_box = (s * .14, s * .22, s * .86, s * .36)
    lid = c.rrect_mask(lid_box, s * .05)
    handle = c.rrect_mask((s * .4, s * .12, s * .6, s * .26), s * .04)
    handle = mask_sub(handle, c.rrect_mask((s * .45, s * .17, s * .55, s * .24), s * .01))
    lid_all = mask_add(lid, handle)
    if open_lid:
        lid_all = lid_all.rotate(18, center=(s * .86 * SS, s * .3 * SS), resample=Image.BICUBIC)
        lid_all = Image.eval(lid_all, lambda v: v)
        lid_all = lid_all.transform(lid_all.size, Image.AFFINE, (1, 0, 0, 0, 1, 10 * SS))
    outline = lerp(dark, (20, 40, 20), .4)
    c.shadow(mask_add(body, lid_all), dy=5, blur=4, alpha=90)
    c.stroke(mask_add(body, lid_all), 3, outline)
    c.vgradient(body, [(0, base), (1, dark)], s * .36, s * .94)
    c.vgradient(lid_all, [(0, light), (1, base)], s * .1, s * .36)
    m = c.mask()
    for x in (.38, .5, .62):
        thick_line(c, m, [(s * x, s * .46), (s * (x + (x - .5) * .12), s * .84)], s * .05)
    c.fill(m, dark, 180)
    # recycle mark
    rm = c.mask()
    cx, cy = s * .5, s * .62
    for k in range(3):
        band = arc_band(c, (cx, cy), s * .13, s * .08, k * 120 + 10, k * 120 + 95)
        rm = mask_add(rm, band)
    c.fill(rm, (255, 255, 255), 230)
    return trim(c.result(), 1)


def top_bar(w, h, pad=10):
    c = Canvas(w + 2 * pad, h + 2 * pad)
    body = c.rrect_mask((pad, pad - 40, pad + w, pad + h), 40)
    c.shadow(body, dy=6, blur=6, alpha=70)
    c.vgradient(body, [(0, (96, 124, 196)), (1, (70, 92, 152))], pad, pad + h)
    rim = mask_sub(body, c.rrect_mask((pad, pad - 40, pad + w, pad + h - 6), 40))
    c.fill(rim, (46, 58, 100))
    hl = mask_sub(c.rrect_mask((pad, pad - 40, pad + w, pad + h - 6), 40),
                  c.rrect_mask((pad, pad - 40, pad + w, pad + h - 10), 40))
    c.fill(hl, (255, 255, 255), 60)
    return c.result(), [pad + 50, 4, pad + 50, pad + 50]


def bottom_bar(w, h, pad=10):
    c = Canvas(w + 2 * pad, h + 2 * pad)
    body = c.rrect_mask((pad, pad, pad + w, pad + h + 40), 44)
    c.shadow(body, dy=-4, blur=6, alpha=60)
    c.fill(body, (255, 255, 255))
    face = c.rrect_mask((pad, pad + 6, pad + w, pad + h + 40), 44)
    c.vgradient(face, [(0, (170, 210, 255)), (1, (120, 168, 236))], pad, pad + h)
    return c.result(), [pad + 54, pad + 54, pad + 54, 4]


def board_panel(w, h, pad=14):
    c = Canvas(w + 2 * pad, h + 2 * pad)
    body = c.rrect_mask((pad, pad, pad + w, pad + h), 48)
    c.shadow(body, dy=8, blur=8, alpha=80)
    c.fill(body, (255, 255, 255), 235)
    face = inset_mask(body, 8)
    c.vgradient(face, [(0, (214, 238, 255, 235)), (1, (176, 214, 250, 235))], pad, pad + h)
    b = pad + 60
    return c.result(), [b, b, b, b]


def counter_pill(w, h, pad=6, dark=False):
    c = Canvas(w + 2 * pad, h + 2 * pad)
    r = h // 2
    body = c.rrect_mask((pad, pad, pad + w, pad + h), r)
    c.shadow(body, dy=3, blur=3, alpha=70)
    c.fill(body, (255, 255, 255), 220 if not dark else 160)
    face = inset_mask(body, 3)
    if dark:
        c.vgradient(face, [(0, (60, 70, 110, 230)), (1, (36, 42, 74, 230))], pad, pad + h)
    else:
        c.vgradient(face, [(0, (52, 62, 104, 200)), (1, (34, 40, 72, 200))], pad, pad + h)
        hl = mask_sub(face, c.rrect_mask((pad, pad + 4, pad + w, pad + h + 4), r))
        c.fill(hl, (255, 255, 255), 50)
    b = pad + r + 2
    return c.result(), [b, b - 8, b, b - 8]


def level_badge(size):
    pad = 8
    c = Canvas(size + 2 * pad, size + 2 * pad)
    cx = cy = pad + size / 2
    m = soften(c.poly_mask(star_points(cx, cy + 2, size * .5, size * .38, 10, -90)), 1.5)
    c.shadow(m, dy=4, blur=3, alpha=80)
    c.stroke(m, 3, (150, 80, 0))
    c.vgradient(m, [(0, PAL["gold"][0]), (1, PAL["gold"][2])], pad, pad + size)
    inner = c.ellipse_mask((cx - size * .31, cy - size * .29, cx + size * .31, cy + size * .33))
    c.vgradient(inner, [(0, PAL["blue"][1]), (1, PAL["blue"][2])], cy - size * .3, cy + size * .33)
    c.fill(mask_sub(inner, c.ellipse_mask((cx - size * .31, cy - size * .26, cx + size * .31, cy + size * .33))),
           (20, 30, 80), 120)
    return c.result()


def plus_button(size):
    pad = 6
    c = Canvas(size + 2 * pad, size + 2 * pad)
    body = c.ellipse_mask((pad, pad, pad + size, pad + size))
    c.shadow(body, dy=3, blur=2, alpha=80)
    c.fill(body, PAL["green"][2])
    face = c.ellipse_mask((pad, pad, pad + size, pad + size - 5))
    c.vgradient(face, [(0, PAL["green"][0]), (1, PAL["green"][1])], pad, pad + size)
    m = c.mask()
    thick_line(c, m, [(pad + size * .5, pad + size * .24), (pad + size * .5, pad + size * .7)], size * .16)
    thick_line(c, m, [(pad + size * .27, pad + size * .47), (pad + size * .73, pad + size * .47)], size * .16)
    c.fill(m, (255, 255, 255))
    return c.result()


def setting_atlas():
    a = Atlas("SettingViewAtlas")
    im, b = button(200, 110, "lightgreen", r=40)
    a.add("btn_lightgreen", im, b)
    im, b = button(200, 110, "cyan", r=40)
    a.add("btn_cyan", im, b)
    a.add("icon_music", white_glyph(96, d_music))
    a.add("icon_sound", white_glyph(96, d_sound))
    a.add("icon_vibration", white_glyph(96, d_vibration))
    a.add("icon_rate", white_glyph(96, lambda c, m, p, s: m.paste(
        soften(c.poly_mask(star_points(p + s / 2, p + s * .53, s * .5, s * .22)), 1.5))))
    a.add("icon_exchange", white_glyph(96, d_gear_star))
    a.add("panel_row", *panel_white(300, 110, r=28))
    return a


def d_gear_star(c, m, p, s):
    m.paste(soften(c.poly_mask(star_points(p + s / 2, p + s / 2, s * .5, s * .36, 8, -90)), 1))
    m.paste(mask_sub(m, c.ellipse_mask((p + s * .34, p + s * .34, p + s * .66, p + s * .66))))


def building_atlas():
    a = Atlas("BuildingViewAtlas")
    a.add("progress_frame", *bar_track(300, 48))
    a.add("progress_green", *bar_fill(300, 42, "green"))
    a.add("progress_yellow", *bar_fill(300, 42, "yellow"))
    a.add("progress_light", glow(96, (255, 255, 220)))
    a.add("panel_building", *panel(300, 260, "cream", rim="yellow"))
    c, b = slot(180, 180, "cream", r=30)
    a.add("slot_animal", c.result(), b)
    a.add("arrow_up", glyph(64, lambda c, m, p, s: m.paste(
        soften(c.poly_mask([(p + s * .5, p + s * .05), (p + s * .95, p + s * .55), (p + s * .68, p + s * .55),
                            (p + s * .68, p + s * .95), (p + s * .32, p + s * .95), (p + s * .32, p + s * .55),
                            (p + s * .05, p + s * .55)]), 1)), fill=PAL["green"][1], outline=(255, 255, 255)))
    return a


def animal_select_atlas():
    a = Atlas("AnimalSelectViewAtlas")
    for hue in ("pink", "yellow", "darkgrey"):
        im, b = button(200, 100, hue, r=36)
        a.add("btn_" + hue, im, b)
    a.add("panel_item", *panel_white(360, 150, r=30))
    c, b = slot(140, 140, "grey", r=28)
    a.add("slot_portrait", c.result(), b)
    return a


def upgrade_atlas():
    a = Atlas("UpgradeViewAtlas")
    for name, main, small in (("icon_idle_coins", 0x23F0, 0x1FA99), ("icon_animal_discount", 0x1F3F7, 0x1FA99),
                              ("icon_offline_earnings", 0x1F319, 0x1F4B0), ("icon_tap_coins", 0x1F446, 0x1F4B0),
                              ("icon_critical_ratio", 0x1F3AF, 0x26A1), ("icon_critical_coins", 0x1F4A5, 0x1FA99)):
        a.add(name, with_soft_shadow(badge(main, small, 150), dy=4, blur=4, pad=8))
    a.add("panel_item", *panel_white(360, 150, r=30))
    c, b = slot(150, 150, "cream", r=30)
    a.add("slot_icon", c.result(), b)
    return a


def detection_atlas():
    a = Atlas("DetectionViewAtlas")
    a.add("icon_detection_vpn", with_soft_shadow(badge(0x1F6E1, 0x1F512, 240, 0.46, (0.52, 0.52)), dy=6, blur=6))
    a.add("icon_detection_simulator", with_soft_shadow(badge(0x1F4F1, 0x1F916, 240, 0.46, (0.52, 0.52)),
                                                       dy=6, blur=6))
    a.add("icon_detection_geo", with_soft_shadow(badge(0x1F30D, 0x1F4CD, 240, 0.46, (0.52, 0.52)), dy=6, blur=6))
    return a


def crafting_atlas():
    a = Atlas("CraftingViewAtlas")
    a.add("dot_grey", dot("grey"))
    a.add("dot_green", dot("green"))
    a.add("dot_red", dot("red"))
    a.add("progress_frame", *bar_track(300, 40))
    a.add("progress_fill", *bar_fill(300, 34, "pink"))
    a.add("progress_star", star(56))
    a.add("progress_star_empty", star(56, empty=True))
    a.add("panel_preview", *board_panel(240, 240))
    return a


# --- island -----------------------------------------------------------------------
def mound(c, cx, cy, rx, ry, depth):
    """A grassy island slab seen from the camera's slant."""
    earth = c.ellipse_mask((cx - rx, cy - ry + depth, cx + rx, cy + ry + depth))
    earth = mask_add(earth, c.rrect_mask((cx - rx, cy, cx + rx, cy + depth), 0))
    c.shadow(earth, dy=10, blur=10, alpha=70)
    c.vgradient(earth, [(0, (196, 134, 82)), (1, (132, 84, 52))], cy, cy + ry + depth)
    top = c.ellipse_mask((cx - rx, cy - ry, cx + rx, cy + ry))
    c.stroke(top, 3, (70, 150, 60))
    c.vgradient(top, [(0, (150, 230, 110)), (1, (96, 196, 80))], cy - ry, cy + ry)
    hl = c.ellipse_mask((cx - rx * .7, cy - ry * .85, cx + rx * .3, cy - ry * .1))
    c.fill(hl.filter(ImageFilter.GaussianBlur(12 * SS)), (255, 255, 220), 70)


def place(c, cp, size, x, y):
    """An emoji standing with its base at (x, y)."""
    e = emoji(cp, size)
    sh = c.ellipse_mask((x - e.width * .42, y - e.height * .07, x + e.width * .42, y + e.height * .06))
    c.fill(sh.filter(ImageFilter.GaussianBlur(3 * SS)), (40, 90, 40), 90)
    c.paste(e, x - e.width / 2, y - e.height * .96)


def building_stage(n, size=512):
    c = Canvas(size, size)
    s = size
    rx = s * (.3 + .035 * n)
    mound(c, s / 2, s * .74, rx, rx * .36, s * .07)
    g = s * .74  # ground line at the mound's centre
    if n == 1:
        place(c, 0x1F33F, 70, s * .33, g + 20)
        place(c, 0x1F6D6, 230, s * .52, g + 10)
        place(c, 0x1F33C, 50, s * .68, g + 30)
    elif n == 2:
        place(c, 0x1F333, 150, s * .28, g - 10)
        place(c, 0x1F3E0, 240, s * .54, g + 10)
        place(c, 0x1F337, 54, s * .72, g + 34)
        place(c, 0x1F33C, 48, s * .38, g + 44)
    elif n == 3:
        place(c, 0x1F333, 160, s * .22, g - 6)
        place(c, 0x26FA, 130, s * .76, g - 4)
        place(c, 0x1F3E1, 250, s * .5, g + 14)
        place(c, 0x1F337, 54, s * .34, g + 48)
        place(c, 0x1F33B, 62, s * .68, g + 50)
    elif n == 4:
        place(c, 0x1F332, 150, s * .16, g - 4)
        place(c, 0x1F3E1, 170, s * .28, g + 20)
        place(c, 0x1F3AA, 280, s * .58, g + 8)
        place(c, 0x1F388, 90, s * .86, g - 60)
        place(c, 0x1F333, 130, s * .84, g + 20)
        place(c, 0x1F337, 54, s * .44, g + 56)
        place(c, 0x1F33A, 54, s * .7, g + 58)
    else:
        place(c, 0x1F332, 140, s * .1, g - 8)
        place(c, 0x1F3A1, 200, s * .8, g - 20)
        place(c, 0x1F3F0, 300, s * .48, g + 2)
        place(c, 0x1F3AA, 150, s * .2, g + 36)
        place(c, 0x1F3A0, 130, s * .76, g + 46)
        place(c, 0x1F388, 80, s * .36, g - 150)
        place(c, 0x1F388, 70, s * .62, g - 170)
        place(c, 0x1F337, 50, s * .42, g + 64)
        place(c, 0x1F33B, 58, s * .58, g + 66)
    return trim(c.result(), 2)


def island_sprite_atlas():
    a = Atlas("IslandSpriteAtlas")
    for n in range(1, 6):
        a.add("petland_%d" % n, building_stage(n), pivot=[0.5, 0.85])
    a.add("map_island", map_island(360))
    return a


def map_island(size):
    c = Canvas(size, size)
    s = size
    water = c.ellipse_mask((0, s * .1, s, s * .95))
    c.radial((s / 2, s * .52), s * .5, (120, 220, 255, 255), (40, 150, 230, 0), water)
    sand = c.ellipse_mask((s * .1, s * .28, s * .9, s * .82))
    c.fill(sand.filter(ImageFilter.GaussianBlur(4 * SS)), (255, 255, 255), 200)
    c.vgradient(inset_mask(sand, 4), [(0, (255, 236, 170)), (1, (236, 200, 120))], s * .28, s * .82)
    grass = c.ellipse_mask((s * .18, s * .3, s * .82, s * .74))
    c.vgradient(grass, [(0, (150, 230, 110)), (1, (90, 190, 76))], s * .3, s * .74)
    for cp, sz, x, y in ((0x1F334, 70, .24, .56), (0x1F333, 64, .74, .5), (0x1F3E1, 110, .5, .58)):
        place(c, cp, sz, s * x, s * y)
    return trim(c.result(), 1)


def tile_noise(size, base, dots, seed, rmin=2, rmax=6):
    """A tileable texture: base gradient and wrapped speckles."""
    c = Canvas(size, size)
    m = c.rrect_mask((0, 0, size, size), 0)
    c.fill(m, base)
    rnd = random.Random(seed)
    for col, count, alpha in dots:
        dm = c.mask()
        d = ImageDraw.Draw(dm)
        for _ in range(count):
            x, y, r = rnd.uniform(0, size), rnd.uniform(0, size), rnd.uniform(rmin, rmax)
            for ox in (-size, 0, size):
                for oy in (-size, 0, size):
                    d.ellipse(((x + ox - r) * SS, (y + oy - r) * SS, (x + ox + r) * SS, (y + oy + r * .6) * SS),
                              fill=255)
        c.fill(dm.filter(ImageFilter.GaussianBlur(SS)), col, alpha)
    return c.result()


def water_tile(size=256):
    c = Canvas(size, size)
    c.fill(c.rrect_mask((0, 0, size, size), 0), (64, 178, 236))
    rnd = random.Random(11)
    m = c.mask()
    d = ImageDraw.Draw(m)
    for _ in range(26):
        x, y, w = rnd.uniform(0, size), rnd.uniform(0, size), rnd.uniform(18, 40)
        for ox in (-size, 0, size):
            for oy in (-size, 0, size):
                d.arc(((x + ox - w) * SS, (y + oy - 8) * SS, (x + ox + w) * SS, (y + oy + 8) * SS), 200, 340,
                      fill=255, width=3 * SS)
    c.fill(m, (210, 244, 255), 170)
    return c.result()


def shore_strip(w=256, h=64):
    c = Canvas(w, h)
    rnd = random.Random(4)
    m = c.rrect_mask((0, h * .35, w, h * .65), 0)
    x = 0
    while x < w + 30:
        r = rnd.uniform(10, 18)
        for ox in (-w, 0, w):
            m = mask_add(m, c.ellipse_mask((x + ox - r, h * .5 - r * .8, x + ox + r, h * .5 + r * .8)))
        x += r * 1.4
    c.fill(m.filter(ImageFilter.GaussianBlur(2 * SS)), (255, 255, 255), 230)
    return c.result()


def bush(size):
    c = Canvas(size, size)
    m = c.mask()
    for x, y, r in ((.3, .6, .24), (.55, .5, .3), (.75, .64, .2), (.5, .7, .24)):
        m = mask_add(m, c.ellipse_mask((size * (x - r), size * (y - r), size * (x + r), size * (y + r))))
    c.stroke(m, 3, (40, 120, 50))
    c.vgradient(m, [(0, (130, 220, 96)), (1, (56, 150, 60))], size * .2, size * .95)
    for x, y in ((.4, .4), (.62, .36), (.3, .58)):
        hl = c.ellipse_mask((size * (x - .07), size * (y - .05), size * (x + .07), size * (y + .05)))
        c.fill(hl.filter(ImageFilter.GaussianBlur(2 * SS)), (230, 255, 200), 150)
    return trim(c.result(), 1)


def fence(w=200, h=110):
    c = Canvas(w, h)
    m = c.mask()
    for i in range(4):
        x = 14 + i * (w - 28) / 3
        post = c.poly_mask([(x - 11, h * .28), (x, h * .1), (x + 11, h * .28), (x + 11, h * .96), (x - 11, h * .96)])
        m = mask_add(m, post)
    m = mask_add(m, c.rrect_mask((4, h * .36, w - 4, h * .5), 4))
    m = mask_add(m, c.rrect_mask((4, h * .66, w - 4, h * .8), 4))
    c.shadow(m, dy=3, blur=2, alpha=70)
    c.stroke(m, 2.5, (110, 66, 34))
    c.vgradient(m, [(0, (236, 184, 120)), (1, (186, 124, 70))], 0, h)
    return trim(c.result(), 1)


def island_disc(size=512):
    c = Canvas(size, size)
    s = size
    sand = c.ellipse_mask((s * .02, s * .02, s * .98, s * .98))
    c.fill(sand.filter(ImageFilter.GaussianBlur(5 * SS)), (255, 255, 255), 220)
    c.vgradient(inset_mask(sand, 6), [(0, (255, 238, 176)), (1, (238, 204, 130))], 0, s)
    grass = c.ellipse_mask((s * .1, s * .1, s * .9, s * .9))
    c.radial((s * .42, s * .4), s * .5, (160, 236, 116, 255), (84, 180, 70, 255), grass)
    rnd = random.Random(9)
    dm = c.mask()
    d = ImageDraw.Draw(dm)
    for _ in range(160):
        a, r = rnd.uniform(0, 2 * math.pi), rnd.uniform(0, s * .36)
        x, y = s / 2 + r * math.cos(a), s / 2 + r * math.sin(a)
        d.ellipse(((x - 3) * SS, (y - 2) * SS, (x + 3) * SS, (y + 2) * SS), fill=255)
    c.fill(dm, (60, 150, 56), 90)
    path = c.mask()
    ImageDraw.Draw(path).arc((s * .28 * SS, s * .28 * SS, s * .72 * SS, s * .72 * SS), 0, 360, fill=255,
                             width=int(s * .06 * SS))
    c.fill(path.filter(ImageFilter.GaussianBlur(2 * SS)), (226, 196, 140), 230)
    return c.result()


def island_props_atlas():
    a = Atlas("IslandPropsAtlas")
    for name, cp, size in (("tree_round", 0x1F333, 220), ("tree_pine", 0x1F332, 220), ("tree_palm", 0x1F334, 240),
                           ("flower_tulip", 0x1F337, 80), ("flower_hibiscus", 0x1F33A, 80),
                           ("flower_sunflower", 0x1F33B, 90), ("flower_daisy", 0x1F33C, 72),
                           ("flower_blossom", 0x1F338, 72), ("herb", 0x1F33F, 90), ("rock", 0x1FAA8, 110),
                           ("mushroom", 0x1F344, 80), ("balloon", 0x1F388, 110), ("fountain", 0x26F2, 180),
                           ("bench", 0x1FA91, 120)):
        a.add(name, emoji(cp, size), pivot=[0.5, 0.96])
    a.add("bush", bush(140), pivot=[0.5, 0.95])
    a.add("fence", fence(), pivot=[0.5, 0.95])
    a.add("shadow_blob", shadow_blob(128, 48))
    a.add("ground_grass", tile_noise(256, (110, 204, 84), [((150, 232, 110), 70, 120), ((70, 160, 60), 60, 110)], 1))
    a.add("ground_sand", tile_noise(256, (244, 214, 146), [((255, 240, 196), 60, 140), ((210, 170, 110), 50, 90)], 2))
    a.add("ground_path", tile_noise(256, (214, 178, 120), [((236, 206, 150), 50, 140), ((170, 130, 84), 60, 100)], 3))
    a.add("ground_earth", tile_noise(256, (170, 112, 68), [((196, 140, 90), 50, 140), ((120, 76, 46), 60, 120)], 5))
    a.add("water", water_tile())
    a.add("shore_foam", shore_strip())
    a.add("island_disc", island_disc())
    return a


ATLASES = {
    "AnimalAtlas": animal_atlas,
    "CommonAtlas": common_atlas,
    "MenuViewAtlas": menu_atlas,
    "SettingViewAtlas": setting_atlas,
    "BuildingViewAtlas": building_atlas,
    "AnimalSelectViewAtlas": animal_select_atlas,
    "IslandSpriteAtlas": island_sprite_atlas,
    "IslandPropsAtlas": island_props_atlas,
    "UpgradeViewAtlas": upgrade_atlas,
    "DetectionViewAtlas": detection_atlas,
    "CraftingViewAtlas": crafting_atlas,
}


def build(name):
    ATLASES[name]().write()


def main(argv):
    names = argv or list(ATLASES)
    for n in names:
        if n not in ATLASES:
            sys.exit("unknown atlas %s (known: %s)" % (n, ", ".join(ATLASES)))
    with multiprocessing.Pool(min(8, len(names))) as pool:
        pool.map(build, names)


if __name__ == "__main__":
    main(sys.argv[1:])
