#!/usr/bin/env python3
"""Writes the window templates of the device check and the local offer wall:
assets/Prefabs/Windows/DetectionView.json and OfferWallView.json.

Run from the repository root: python3 tools/ui/make_offer_windows.py
"""
import json
import os

FONT = "Fonts/Comfortaa-Bold"
OUT = os.path.join("assets", "Prefabs", "Windows")


def node(name, size=None, pos=None, comps=None, children=None, anchors=None, pivot=None,
         active=True):
    n = {"name": name}
    rect = {}
    if anchors:
        rect["anchorMin"], rect["anchorMax"] = anchors
    if pivot:
        rect["pivot"] = pivot
    if size is not None:
        rect["size"] = size
    if rect:
        n["rect"] = rect
    if pos is not None:
        n["position"] = pos
    if not active:
        n["active"] = False
    n["components"] = comps or []
    if children:
        n["children"] = children
    return n


def image(sprite, sliced=False, ray=False, color=None, aspect=False):
    c = {"type": "Image", "sprite": sprite, "raycastTarget": ray}
    if sliced:
        c["imageType"] = "Sliced"
    if color:
        c["color"] = color
    if aspect:
        c["preserveAspect"] = True
    return c


def text(value, size, color, outline=None, shadow=True, wrap=False, align="MiddleCenter",
         min_size=18, best=True, spacing=None):
    c = {"type": "Text", "text": value, "font": FONT, "fontSize": size, "color": color,
         "alignment": align, "bestFit": best, "minSize": min_size, "wrap": wrap}
    if spacing:
        c["lineSpacing"] = spacing
    if outline:
        c["outline"] = {"enabled": True, "color": outline, "distance": [3, -3]}
    if shadow and outline:
        c["shadow"] = {"enabled": True, "color": "#00000055", "distance": [0, -5]}
    return c


def button(pressed=None, scale=None):
    c = {"type": "Button"}
    if pressed:
        c["pressedSprite"] = pressed
    if scale:
        c["pressedScale"] = scale
    return c


FULL = ([0, 0], [1, 1])


def window_root(name, bindings, children):
    return node(name, size=[0, 0], anchors=FULL, comps=[
        {"type": "CanvasGroup"},
        {"type": "WindowToggle",
         "on": [{"kind": "Fade", "duration": 0.2},
                {"kind": "Scale", "from": 0.85, "duration": 0.3, "ease": "OutBack"}],
         "off": [{"kind": "Fade", "duration": 0.15, "ease": "InQuad"}],
         "deactivateOnOff": True},
        dict({"type": name}, **bindings),
    ], children=children)


def close_button(pos):
    return node("BtnClose", size=[110, 110], pos=pos,
                comps=[image("Atlas/CommonAtlas:btn_round_red", ray=True), button(scale=0.92)],
                children=[node("Icon", size=[68, 68], pos=[0, 4],
                               comps=[image("Atlas/CommonAtlas:icon_close", aspect=True)])])


def detection_view():
    panel = node("Panel", size=[940, 1280], pos=[0, -20],
                 comps=[image("Atlas/CommonAtlas:window_bg", sliced=True, ray=True)], children=[
        node("Ribbon", size=[860, 176], pos=[0, 625],
             comps=[image("Atlas/CommonAtlas:ribbon_title_blue", sliced=True)], children=[
            # Long titles wrap onto a second line and shrink to the ribbon.
            node("Header", size=[700, 116], pos=[0, 12],
                 comps=[text("VPN Detected", 54, "#FFFFFF", outline="#1F4E8A", wrap=True,
                             min_size=24, spacing=0.95)]),
        ]),
        close_button([410, 590]),
        node("Halo", size=[560, 560], pos=[0, 250],
             comps=[image("Atlas/CommonAtlas:fx_glow", color="#FFF3B0CC")]),
        node("Disc", size=[400, 400], pos=[0, 250],
             comps=[image("Atlas/CommonAtlas:panel_inner", sliced=True)]),
        node("Sprite", size=[330, 330], pos=[0, 250],
             comps=[image("Atlas/DetectionViewAtlas:icon_detection_vpn", aspect=True)]),
        node("Desc", size=[780, 300], pos=[0, -135],
             comps=[text("VPNs are not allowed. Please disconnect from your VPN and relaunch.",
                         46, "#6B3F1D", wrap=True, min_size=24, spacing=1.15)]),
        node("BtnConfirm", size=[820, 170], pos=[0, -455],
             comps=[image("Atlas/CommonAtlas:btn_green", sliced=True, ray=True),
                    button(pressed="Atlas/CommonAtlas:btn_green_pressed")], children=[
            node("Label", size=[760, 120], pos=[0, 6],
                 comps=[text("I HAVE DISCONNECTED THE VPN", 40, "#FFFFFF", outline="#2E6B1F",
                             wrap=True, min_size=20)]),
        ]),
    ])
    dim = node("Dim", size=[0, 0], anchors=FULL,
               comps=[image("Atlas/CommonAtlas:white", ray=True, color="#1B2A4AAA")])
    return window_root("DetectionView", {
        "_Header": "Panel/Ribbon/Header",
        "_Desc": "Panel/Desc",
        "_Acclaimation": "Panel/BtnConfirm/Label",
        "_Sprite": "Panel/Sprite",
        "_BtnConfirm": "Panel/BtnConfirm",
        "_BtnClose": "Panel/BtnClose",
    }, [dim, panel])


def offer_row():
    return node("Row", size=[960, 220], anchors=([0.5, 1], [0.5, 1]), pivot=[0.5, 1], active=False,
                comps=[image("Atlas/CommonAtlas:panel_white", sliced=True)], children=[
        node("IconBg", size=[160, 160], pos=[-378, 0],
             comps=[image("Atlas/CommonAtlas:panel_inner", sliced=True)]),
        node("Icon", size=[130, 130], pos=[-378, 2],
             comps=[image("Atlas/AnimalAtlas:monkey", aspect=True)]),
        # Titles of two lines wrap and shrink to their box.
        node("Title", size=[440, 110], pos=[-45, 30],
             comps=[text("Reach level 5 in a sample game", 38, "#4A2E14", align="MiddleLeft",
                         wrap=True, min_size=22, spacing=0.95)]),
        node("Detail", size=[440, 50], pos=[-45, -60],
             comps=[text("Play a sample adventure game", 28, "#8A6A4A", align="MiddleLeft",
                         wrap=True, min_size=16)]),
        node("BtnDo", size=[230, 120], pos=[335, 0],
             comps=[image("Atlas/CommonAtlas:btn_green", sliced=True, ray=True),
                    button(pressed="Atlas/CommonAtlas:btn_green_pressed")], children=[
            node("Label", size=[200, 90], pos=[0, 4],
                 comps=[text("40 tokens", 36, "#FFFFFF", outline="#2E6B1F", wrap=True,
                             min_size=18)]),
        ]),
        node("Done", size=[76, 76], pos=[430, 58], active=False,
             comps=[image("Atlas/CommonAtlas:icon_tick", aspect=True)]),
    ])


def offer_wall_view():
    top = node("Top", size=[0, 330], anchors=([0, 1], [1, 1]), pivot=[0.5, 1], pos=[0, 0],
               comps=[image("Atlas/CommonAtlas:white", ray=True, color="#3B6FD8")], children=[
        node("Shine", size=[0, 120], anchors=([0, 0], [1, 0]), pivot=[0.5, 0], pos=[0, 0],
             comps=[image("Atlas/CommonAtlas:white", color="#2C57B233")]),
        node("Title", size=[760, 110], pos=[0, 50],
             comps=[text("OFFER WALL", 76, "#FFFFFF", outline="#1F3E8A")]),
        node("Sub", size=[900, 60], pos=[0, -40],
             comps=[text("Complete an offer, earn tokens, exchange them for gems", 34,
                         "#E4EEFF", min_size=18)]),
        node("Earned", size=[700, 56], pos=[0, -100],
             comps=[text("", 34, "#FFE66B", outline="#7A4A1E", min_size=18)]),
        node("BtnClose", size=[120, 120], pos=[450, 60],
             comps=[image("Atlas/CommonAtlas:btn_round_red", ray=True), button(scale=0.92)],
             children=[node("Icon", size=[72, 72], pos=[0, 4],
                            comps=[image("Atlas/CommonAtlas:icon_close", aspect=True)])]),
        node("Coin", size=[110, 110], pos=[-450, 60],
             comps=[image("Atlas/CommonAtlas:icon_star", aspect=True)]),
    ])
    lst = node("List", size=[1000, 1560], pos=[0, -165],
               comps=[image("Atlas/CommonAtlas:white", ray=True, color="#00000000"),
                      {"type": "RectMask"},
                      {"type": "ScrollRect", "_Content": "List/Content"}], children=[
        node("Content", size=[1000, 1560], anchors=([0.5, 1], [0.5, 1]), pivot=[0.5, 1],
             pos=[0, 0], comps=[{"type": "VerticalLayoutGroup", "paddingTop": 24,
                                 "paddingBottom": 40, "spacing": 22}],
             children=[offer_row()]),
    ])
    # Shown while it has something to say (the code switches it on).
    status = node("Status", size=[0, 150], anchors=([0, 0], [1, 0]), pivot=[0.5, 0], pos=[0, 0],
                  active=False, comps=[image("Atlas/CommonAtlas:white", color="#2E6B1F")],
                  children=[
        node("Text", size=[980, 100], pos=[0, 0],
             comps=[text("", 38, "#FFFFFF", wrap=True, min_size=18)]),
    ])
    back = node("Backdrop", size=[0, 0], anchors=FULL,
                comps=[image("Atlas/CommonAtlas:white", ray=True, color="#EAF2FF")])
    return window_root("OfferWallView", {
        "_BtnClose": "Top/BtnClose",
        "_List": "List",
        "_Content": "List/Content",
        "_RowTemplate": "List/Content/Row",
        "_Status": "Status/Text",
        "_Earned": "Top/Earned",
    }, [back, top, lst, status])


def main():
    for view in (detection_view(), offer_wall_view()):
        path = os.path.join(OUT, view["name"] + ".json")
        with open(path, "w") as f:
            json.dump(view, f, indent=1, ensure_ascii=False)
            f.write("\n")
        print("wrote", path)


if __name__ == "__main__":
    main()
