#!/usr/bin/env python3
"""Writes the balloon window templates: assets/Prefabs/Windows/CraftingView.json and
CraftingFailedView.json.

Layout is in the window's space: logical pixels, y up, origin at the screen centre (the window
root stretches over its 1080 x 1920 canvas). Run from the repository root:
    python3 tools/ui/make_crafting_windows.py
"""
import colorsys
import csv
import json
import math
import os
import struct
import zlib


def read_png(path):
    """8-bit RGB or RGBA, non-interlaced PNG -> (width, height, rows of RGBA tuples)."""
    with open(path, "rb") as f:
        data = f.read()
    pos, idat, width, height, ctype = 8, b"", 0, 0, 6
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, ctype = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and ctype in (2, 6), "only 8-bit RGB(A) PNGs"
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    bpp = 4 if ctype == 6 else 3
    stride = width * bpp
    rows, prev, i = [], bytearray(stride), 0
    for _ in range(height):
        ftype, line = raw[i], bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b = prev[x]
            c = prev[x - bpp] if x >= bpp else 0
            if ftype == 1:
                line[x] = (line[x] + a) & 255
            elif ftype == 2:
                line[x] = (line[x] + b) & 255
            elif ftype == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif ftype == 4:
                p_ = a + b - c
                pa, pb, pc = abs(p_ - a), abs(p_ - b), abs(p_ - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    def pixel(x, y):
        o = x * bpp
        r = rows[y]
        return (r[o], r[o + 1], r[o + 2], r[o + 3] if bpp == 4 else 255)
    return width, height, pixel

FONT = "Fonts/Comfortaa-Bold"
OUT = os.path.join("assets", "Prefabs", "Windows")

# Where the balloon board sits; CraftingView reads the same numbers from its template. The top
# 150 pixels stay free for the advert banner, which lies over every window.
BOARD_CENTRE = (0, -150)
BOARD_SIZE = (1000, 1040)


def node(name, size=None, pos=None, comps=None, children=None, active=None, anchor=None,
         stretch=False, scale=None, rotation=None):
    n = {"name": name}
    if active is not None:
        n["active"] = active
    if stretch:
        n["rect"] = {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]}
    elif size is not None:
        n["rect"] = {"size": list(size)}
        if anchor is not None:
            n["rect"]["anchor"] = list(anchor)
    if pos is not None:
        n["position"] = list(pos)
    if scale is not None:
        n["scale"] = scale
    if rotation is not None:
        n["rotation"] = list(rotation)
    if comps:
        n["components"] = comps
    if children:
        n["children"] = children
    return n


def image(sprite, color=None, raycast=False, sliced=False, **extra):
    c = {"type": "Image", "sprite": sprite, "raycastTarget": raycast}
    if color:
        c["color"] = color
    if sliced:
        c["imageType"] = "Sliced"
    c.update(extra)
    return c


def text(value, size, color="#FFFFFF", outline=None, align="MiddleCenter", wrap=False,
         shadow=True):
    c = {"type": "Text", "text": value, "font": FONT, "fontSize": size, "color": color,
         "alignment": align, "bestFit": True, "minSize": 18, "wrap": wrap}
    if outline:
        c["outline"] = {"enabled": True, "color": outline, "distance": [3, -3]}
    if shadow:
        c["shadow"] = {"enabled": True, "color": "#00000044", "distance": [0, -4]}
    return c


def button(name, pos, size, colour, icon, label, label_outline, extra_comps=None,
           children=None, on_click=None):
    btn = {"type": "Button", "pressedSprite": f"Atlas/CommonAtlas:btn_{colour}_pressed",
           "pressedScale": 0.95}
    if on_click:
        btn["onClick"] = [{"target": ".", "method": on_click}]
    kids = [
        node("Icon", (96, 96), (-size[0] / 2 + 78, 8),
             [image(f"Atlas/CommonAtlas:{icon}")]),
        node("Label", (size[0] - 150, 90), (52, 6),
             [text(label, 50, outline=label_outline)]),
    ]
    kids += children or []
    return node(name, size, pos,
                [image(f"Atlas/CommonAtlas:btn_{colour}", raycast=True, sliced=True), btn]
                + (extra_comps or []), kids)


def toggle():
    return {"type": "WindowToggle",
            "on": [{"kind": "Fade", "duration": 0.25}],
            "off": [{"kind": "Fade", "duration": 0.2, "ease": "InQuad"}],
            "deactivateOnOff": True}


def cloud(name, pos, size, alpha):
    return node(name, size, pos,
                [image("Atlas/CommonAtlas:particle_cloud", f"#FFFFFF{alpha:02X}")])


def animal_holder(name, pos, size, sprite_name, sprite, tint, frame):
    return node(name, (size, size), pos, [image(f"Atlas/CommonAtlas:{frame}")], [
        node(sprite_name, (size * 0.78, size * 0.78), (0, 4),
             [image(sprite, tint, preserveAspect=True)]),
    ])


def balloon_colours():
    """One rubber colour per animal level, taken from the animal's own picture: the mean of its
    clearly coloured pixels, made bright and candy-like."""
    with open(os.path.join("assets", "Atlas", "AnimalAtlas.json"), encoding="utf-8") as f:
        index = json.load(f)["sprites"]
    _, _, pixel = read_png(os.path.join("assets", "Atlas", "AnimalAtlas.png"))
    colours = []
    with open(os.path.join("tools", "art", "animals.tsv"), encoding="utf-8") as f:
        rows = sorted(csv.DictReader(f, delimiter="\t"), key=lambda r: int(r["level"]))
    for row in rows:
        rect = index.get(row["sprite"])
        hue, sat = 0.95, 0.6
        if rect:
            sx = sy = weight = 0.0
            greys = 0
            pixels = (pixel(x, y) for y in range(rect["y"], rect["y"] + rect["h"], 2)
                      for x in range(rect["x"], rect["x"] + rect["w"], 2))
            for r, g, b, a in pixels:
                if a < 200:
                    continue
                h, s_, v = colorsys.rgb_to_hsv(r / 255, g / 255, b / 255)
                if s_ < 0.3 or v < 0.3:
                    greys += 1
                    continue
                # Hue is an angle: average it as a vector, weighted by how vivid the pixel is.
                w = s_ * v
                sx += math.cos(h * 2 * math.pi) * w
                sy += math.sin(h * 2 * math.pi) * w
                weight += w
            if weight > 0:
                hue = (math.atan2(sy, sx) / (2 * math.pi)) % 1.0
                sat = 0.62
            else:
                # A grey animal (an elephant, a koala) gets a soft lilac balloon.
                hue, sat = 0.72, 0.35
        r, g, b = colorsys.hsv_to_rgb(hue, sat, 0.97)
        colours.append("#{:02X}{:02X}{:02X}".format(round(r * 255), round(g * 255), round(b * 255)))
    return colours


def crafting_view():
    bx, by = BOARD_CENTRE
    bw, bh = BOARD_SIZE
    # Thresholds of the bar: a star at each.
    fills = [0.4, 0.7, 1.0]
    bar_w, bar_h = 700, 46
    scales = []
    for i, _ in enumerate(fills):
        scales.append(node(f"Scale{i}", (80, 80), (0, 0), None, [
            node("Notch", (6, 34), (0, 0), [image("Atlas/CommonAtlas:white", "#FFFFFF99")]),
            node("Empty", (70, 70), (0, 52),
                 [image("Atlas/CraftingViewAtlas:progress_star_empty")]),
            node("Star", (70, 70), (0, 52), [image("Atlas/CraftingViewAtlas:progress_star")],
                 scale=0),
        ]))

    progress = node("Progress", (bar_w, bar_h), (0, 425), [
        {"type": "CraftingProgress", "_Filler": "Progress/Fill", "_Flag": "Progress/Flag",
         "_Label": "Progress/Label", "_Outline": "Progress/Outline", "axis": "X",
         "_ScaleFills": fills,
         "_ScaleObjects": [f"Progress/Scales/Scale{i}" for i in range(len(fills))]},
    ], [
        node("Outline", (bar_w + 26, bar_h + 22), (0, 0),
             [image("Atlas/CraftingViewAtlas:progress_frame", "#FFFFFF00", sliced=True)]),
        node("Frame", (bar_w, bar_h), (0, 0),
             [image("Atlas/CraftingViewAtlas:progress_frame", sliced=True)]),
        node("Fill", (bar_w - 12, bar_h - 10), (0, 0),
             [image("Atlas/CraftingViewAtlas:progress_fill", imageType="Filled",
                    fillMethod="Horizontal", fillOrigin=0, fillAmount=0)]),
        node("Scales", (bar_w, bar_h), (0, 0), None, scales),
        node("Flag", (78, 78), (-bar_w / 2, 4),
             [image("Atlas/CommonAtlas:icon_balloon", preserveAspect=True)]),
        node("Label", (200, 40), (0, 1), [text("0%", 30, outline="#3A2A5E", shadow=False)]),
    ])

    top = node("Top", (1080, 330), (0, 635), None, [
        node("BtnHome", (150, 150), (-430, 70), [
            image("Atlas/CommonAtlas:btn_round_blue", raycast=True),
            {"type": "Button", "pressedScale": 0.92,
             "onClick": [{"target": ".", "method": "OnHomeBtnClick"}]},
        ], [node("Icon", (88, 88), (0, 6), [image("Atlas/CommonAtlas:icon_home")])]),
        node("Strip", (560, 190), (0, 75), [image("Atlas/CommonAtlas:panel_white", "#FFFFFFCC",
                                                  sliced=True)], [
            animal_holder("Prev", (-185, 0), 140, "Sprite", "Atlas/AnimalAtlas:chick", None,
                          "panel_inner"),
            node("ArrowL", (60, 60), (-92, 0), [text("\u203a", 60, "#7FA7D9", shadow=False)]),
            animal_holder("Curr", (0, 0), 190, "Sprite", "Atlas/AnimalAtlas:chick_shadow",
                          "#33507A", "panel_blue"),
            node("ArrowR", (60, 60), (92, 0), [text("\u203a", 60, "#7FA7D9", shadow=False)]),
            animal_holder("Next", (185, 0), 140, "Sprite", "Atlas/AnimalAtlas:chick_shadow",
                          "#33507A88", "panel_inner"),
        ]),
        node("Preview", (170, 170), (430, 70),
             [image("Atlas/CraftingViewAtlas:panel_preview")], [
                 node("Picture", (140, 140), (0, 0),
                      [image("Atlas/CommonAtlas:white", preserveAspect=True)]),
             ]),
        node("Hint", (980, 96), (0, -72),
             [text("TIPS: ", 36, "#2B4C7E", align="MiddleCenter", wrap=True, shadow=False)]),
    ])

    board = node("Board", (bw, bh), (bx, by), [
        image("Atlas/CommonAtlas:panel_white", "#FFFFFF8C", sliced=True)], [
        node("Light", (bw * 0.9, bw * 0.9), (0, 0),
             [image("Atlas/CommonAtlas:fx_glow", "#FFF6D0AA")], active=False),
        # The drawing to fold along; the window puts it under the figure.
        node("Shadow", (1120, 1120), (0, 0),
             [image("Atlas/CommonAtlas:white", "#8FA6C84D")]),
    ])

    bottom = node("Bottom", (1080, 200), (0, -840), None, [
        button("BtnReset", (-345, 0), (310, 150), "orange", "icon_retry", "Retry", "#8A3B12"),
        button("BtnStepBack", (0, 0), (310, 150), "blue", "icon_step_back", "Undo", "#1F4E8C",
               extra_comps=[{"type": "TweenAnimation", "animation": "Scale", "to": 1.12,
                             "duration": 0.32, "loops": -1, "loopType": "Yoyo",
                             "ease": "InOutQuad", "autoPlay": False}]),
        button("BtnSkip", (345, 0), (310, 150), "green", "icon_video", "Skip", "#1E6B2E"),
    ])

    # The balloon scene: world objects (no rect), drawn with the layer's camera.
    balloon = node("Balloon", (bw - 16, bh - 16), (bx, by), [{"type": "RectMask"}], [
        node("Figure", None, (0, 0, 0), None, [
            node("SnappedGroup", None, (0, 0, 0), [{"type": "BGroup"}]),
        ]),
        node("ActiveGroup", None, (0, 0, 0), [{"type": "BGroup"}]),
        node("PointGroup", None, (0, 0, 0)),
        node("ResultGroup", None, (0, 0, 0)),
    ])

    mask = node("Mask", None, None, [
        {"type": "CanvasGroup", "alpha": 0, "blocksRaycasts": False, "interactable": False},
        image("Atlas/CommonAtlas:white", "#1D2E55FA"),
    ], [
        node("Rays", (1500, 1500), (bx, by),
             [image("Atlas/CommonAtlas:fx_rays", "#FFF3B066"),
              {"type": "TweenAnimation", "animation": "LocalRotate", "to": [0, 0, -360],
               "duration": 14, "loops": -1, "ease": "Linear", "relative": True, "rotateMode": "FastBeyond360"}]),
    ], stretch=True)

    stars = node("Stars", (1080, 300), (0, 560), None, [
        node("Star0", (210, 210), (-260, -30), [image("Atlas/CommonAtlas:star_full")], scale=0,
             rotation=(0, 0, 12)),
        node("Star1", (270, 270), (0, 30), [image("Atlas/CommonAtlas:star_full")], scale=0),
        node("Star2", (210, 210), (260, -30), [image("Atlas/CommonAtlas:star_full")], scale=0,
             rotation=(0, 0, -12)),
    ])

    error = node("ErrorPanel", (860, 560), (bx, by),
                 [image("Atlas/CommonAtlas:window_bg", raycast=True, sliced=True)], [
        node("Icon", (130, 130), (0, 170), [image("Atlas/CommonAtlas:icon_balloon")]),
        node("Text", (760, 200), (0, 10),
             [text("", 40, "#2B4C7E", wrap=True, shadow=False)]),
        button("BtnHome", (0, -170), (380, 140), "green", "icon_home", "Home", "#1E6B2E",
               on_click="OnHomeBtnClick"),
    ], active=False)

    touch = node("TouchTrace", None, None, [
        {"type": "TouchTrace", "_Template": "TouchTrace/Mark", "_Container": "TouchTrace",
         "_LifeTime": 0.45, "_MaxParticles": 12, "_Scale": [1.2, 1.2, 1]},
    ], [
        node("Mark", (150, 150), None, [
            {"type": "CanvasGroup", "blocksRaycasts": False, "interactable": False},
            image("Atlas/CommonAtlas:fx_glow", "#FFF6C8"),
        ], [node("Ring", (80, 80), None,
                 [image("Atlas/CommonAtlas:particle_sparkle", "#FFFFFFDD")])], active=False),
    ], stretch=True)

    collect = node("LightCollect", None, None, [
        {"type": "CollectingEffectController", "_PlaySoundMode": "NONE",
         "_ExpansionMode": "EXPLOSION", "_EmissionRate": 0.04,
         "_ItemReceiver": "Progress/Flag", "_PopPosition": "LightCollect/Pop",
         "_ItemTemplate": "LightCollect/Item"},
    ], [
        node("Pop", (10, 10), (0, 0)),
        node("Item", (54, 54), (0, 0), [
            {"type": "CollectingAnimation", "_Image": "LightCollect/Item",
             "_ExpansionDuration": 0.35, "_AnimationSpeed": 2.4},
            image("Atlas/CommonAtlas:particle_sparkle", "#FFF2A8"),
        ], active=False),
    ], stretch=True)

    burst = node("Burst", (10, 10), (bx, by), [
        {"type": "ParticleSystem", "duration": 0.6, "playOnAwake": False,
         "startLifetime": [0.8, 1.3], "startSpeed": [700, 1400], "startSize": [36, 64],
         "gravity": 1500, "startRotation": [-40, 40], "angularVelocity": [-300, 300],
         "bursts": [{"time": 0, "count": 60}], "direction": [0, 1, 0], "spreadDegrees": 150,
         "shapeRadius": 80, "alphaOverLife": [1, 0],
         "sprites": [f"Atlas/CommonAtlas:particle_confetti_{i}" for i in range(1, 7)]
         + ["Atlas/CommonAtlas:particle_star"],
         "worldSpace": False, "maxParticles": 160, "sortingOrder": 10},
    ])

    background = node("Background", None, None, [image("Atlas/CommonAtlas:white", "#BFE7FF")],
                      [
        node("Glow", (1400, 1400), (0, 500), [image("Atlas/CommonAtlas:fx_glow", "#FFFFFF99")]),
        cloud("Cloud0", (-380, 640), (420, 240), 0xB0),
        cloud("Cloud1", (420, 420), (360, 200), 0x90),
        cloud("Cloud2", (-460, -420), (380, 210), 0x80),
        cloud("Cloud3", (430, -700), (420, 230), 0xA0),
        node("Ground", (1080, 280), (0, -820),
             [image("Atlas/CommonAtlas:white", "#9ED7F5")], anchor=None),
    ], stretch=True)

    view = {
        "type": "CraftingView",
        "_ActiveGroup": "Balloon/ActiveGroup",
        "_SnappedGroup": "Balloon/Figure/SnappedGroup",
        "_Figure": "Balloon/Figure",
        "_PointGroup": "Balloon/PointGroup",
        "_ResultGroup": "Balloon/ResultGroup",
        "_BurstParticle": "Burst",
        "_BtnReset": "Bottom/BtnReset",
        "_BtnSkip": "Bottom/BtnSkip",
        "_BtnStepBack": "Bottom/BtnStepBack",
        "_StepBackAttention": "Bottom/BtnStepBack",
        "_BtnHome": "Top/BtnHome",
        "_Light": "Board/Light",
        "_Board": "Board",
        "_PrevSprite": "Top/Strip/Prev/Sprite",
        "_CurrSprite": "Top/Strip/Curr/Sprite",
        "_NxtSprite": "Top/Strip/Next/Sprite",
        "_Shadow": "Board/Shadow",
        "_Preview": "Top/Preview/Picture",
        # The square the level editor's snapshot camera frames (tools/balloon-editor).
        "_ShadowFrame": [0, -80, 560],
        "_Progress": "Progress",
        "_ProgressStars": [f"Progress/Scales/Scale{i}/Star" for i in range(len(fills))],
        "_Mask": "Mask",
        "_Stars": ["Stars/Star0", "Stars/Star1", "Stars/Star2"],
        "_TouchTrace": "TouchTrace",
        "_LightCollect": "LightCollect",
        "_Hint": "Top/Hint",
        "_ErrorPanel": "ErrorPanel",
        "_ErrorText": "ErrorPanel/Text",
        "_BalloonColors": balloon_colours(),
    }
    return node("CraftingView", None, None, [
        {"type": "CanvasGroup"}, toggle(), view,
    ], [background, board, top, progress, bottom, mask, balloon, stars, error, burst, collect,
        touch], stretch=True)


def crafting_failed_view():
    # High on the screen, over the animal strip and the bar (no use once the path is walked),
    # so the whole figure with its ticks and crosses stays in sight under it; below the banner.
    panel = node("Panel", (1020, 430), (0, 555),
                 [image("Atlas/CommonAtlas:window_bg", raycast=True, sliced=True)], [
        node("Ribbon", (640, 112), (0, 178),
             [image("Atlas/CommonAtlas:ribbon_title", sliced=True)], [
                 node("Title", (520, 72), (0, 12), [text("SO CLOSE!", 50, outline="#8A3B12")]),
             ]),
        node("Icon", (120, 120), (-370, 40), [image("Atlas/CommonAtlas:icon_balloon"),
                                              {"type": "TweenAnimation", "animation": "Scale",
                                               "to": 1.08, "duration": 0.7, "loops": -1,
                                               "loopType": "Yoyo", "ease": "InOutQuad"}], [
            node("Cross", (60, 60), (40, -38), [image("Atlas/CommonAtlas:cross")]),
        ]),
        node("Text", (700, 130), (60, 40),
             [text("Some parts do not match the drawing. Look for the red crosses!", 36,
                   "#2B4C7E", wrap=True, shadow=False)]),
        button("BtnRetry", (-215, -118), (390, 132), "orange", "icon_retry", "Retry", "#8A3B12"),
        button("BtnSkip", (215, -118), (390, 132), "green", "icon_video", "Skip", "#1E6B2E"),
    ])
    view = {"type": "CraftingFailedView", "_AdIcon": "Panel/BtnSkip/Icon",
            "_BtnSkip": "Panel/BtnSkip", "_BtnRetry": "Panel/BtnRetry", "_RetryDelay": 2.0}
    return node("CraftingFailedView", None, None, [
        {"type": "CanvasGroup"},
        {"type": "WindowToggle",
         "on": [{"kind": "Fade", "duration": 0.25}],
         "off": [{"kind": "Fade", "duration": 0.15, "ease": "InQuad"}],
         "deactivateOnOff": True},
        view,
    ], [
        node("Dim", None, None, [image("Atlas/CommonAtlas:white", "#1B2A4A66", raycast=True)],
             stretch=True),
        panel,
    ], stretch=True)


def write(name, tree):
    path = os.path.join(OUT, name + ".json")
    with open(path, "w", encoding="utf-8") as f:
        json.dump(tree, f, indent=1, ensure_ascii=False)
        f.write("\n")
    print("wrote", path)


if __name__ == "__main__":
    write("CraftingView", crafting_view())
    write("CraftingFailedView", crafting_failed_view())
