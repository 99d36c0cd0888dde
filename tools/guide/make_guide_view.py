#!/usr/bin/python3
"""Writes assets/Prefabs/Windows/GuideView.json: the tutorial window with its sixteen hint
panels. Each panel says what it points at (a window path or a named target), whether the
hand taps or drags, and its caption. Run it after changing a caption or a target:

    python3 tools/guide/make_guide_view.py
"""

import json
import os

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
OUT = os.path.join(ROOT, "assets", "Prefabs", "Windows", "GuideView.json")

FONT = "Fonts/Comfortaa-Bold"
INK = "#2E3A59"
DIM = "#060C1C"
GLOW = "#FFE066"

# step: (target, drag from, holds touches outside the hole, hole padding, dim alpha,
#        bubble dock, gap between hole and bubble, mascot, caption)
BALLOON_DIM = 0.28
UI_DIM = 0.72
STEPS = [
    ("@BalloonNext", "@BalloonAnchor", False, 40, BALLOON_DIM, "Away", 200, "chick",
     "Drag the balloon to the dot, then let go!"),
    ("@BalloonNext", "@BalloonAnchor", False, 40, BALLOON_DIM, "Away", 200, "chick",
     "Great! Now bend it to the next dot."),
    ("@BalloonNext", "@BalloonAnchor", False, 40, BALLOON_DIM, "Away", 200, "chick",
     "Well done! Follow the hand again."),
    ("@BalloonNext", "@BalloonAnchor", False, 40, BALLOON_DIM, "Away", 200, "chick",
     "You are doing great! Keep going."),
    ("@BalloonNext", "@BalloonAnchor", False, 40, BALLOON_DIM, "Away", 200, "chick",
     "Almost done! Bend it one more time."),
    ("@BalloonNext", "@BalloonAnchor", False, 40, BALLOON_DIM, "Away", 200, "chick",
     "Last one! Finish your chick!"),
    ("CraftingFailedView/_BtnSkip", "", True, 22, 0.6, "Auto", 200, "chick",
     "Oops! Tap Skip to get your chick for free."),
    ("MergeView/_BuildingBtn", "", True, 20, UI_DIM, "Auto", 200, "chick",
     "Your chick needs a home! Tap the house."),
    ("BuildingView/_BtnSelect", "", True, 20, UI_DIM, "Auto", 200, "chick",
     "Tap here to choose who lives in the house."),
    ("AnimalSelectView/_Container/0/_BtnAction", "", True, 20, UI_DIM, "Auto", 200, "chick",
     "Tap Assign to move your chick in!"),
    ("BuildingView/_BtnClose", "", True, 20, UI_DIM, "Auto", 330, "chick",
     "Your chick makes coins now. Tap to go back!"),
    ("MergeView/_CurrBtn", "", True, 20, UI_DIM, "Auto", 200, "chick",
     "Tap here to buy a chick with your coins."),
    ("MergeView/_CurrBtn", "", True, 20, UI_DIM, "Auto", 200, "chick",
     "Buy one more chick!"),
    ("MergeView/_PitsTranform/1", "MergeView/_PitsTranform/0", True, 14, UI_DIM, "Auto", 200,
     "chick", "Drag one chick onto the other to make a new animal!"),
    ("MenuView/_BtnFreeCoins", "", True, 18, 0.62, "Auto", 200, "mouse",
     "Out of coins? Tap here to get free coins!"),
    ("MenuView/_BtnUpgrade", "", True, 18, 0.62, "Auto", 200, "mouse",
     "Hooray, level 2! Spend your gems here to earn more coins."),
]
assert len(STEPS) == 16


def rect(size, pos=None, pivot=None, anchor=None):
    r = {"size": list(size)}
    if pivot:
        r["pivot"] = list(pivot)
    if anchor:
        r["anchorMin"], r["anchorMax"] = list(anchor[0]), list(anchor[1])
    return r


def image(sprite, color="#FFFFFF", raycast=False, sliced=False, aspect=False):
    c = {"type": "Image", "sprite": sprite, "color": color, "raycastTarget": raycast}
    if sliced:
        c["imageType"] = "Sliced"
    if aspect:
        c["preserveAspect"] = True
    return c


def strip(name, color, raycast):
    return {
        "name": name,
        "active": False,
        "rect": rect((10, 10), pivot=(0, 0)),
        "components": [image("Atlas/CommonAtlas:white", color, raycast)],
    }


def panel(step, setup):
    target, drag_from, blocks, padding, dim, dock, gap, mascot, caption = setup
    name = "Step%d" % step
    return {
        "name": name,
        "active": False,
        "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
        "components": [{
            "type": "GuideHint",
            "_Target": target,
            "_DragFrom": drag_from,
            "_BlockOutside": blocks,
            "_HolePadding": padding,
            "_DimAlpha": dim,
            "_HideWithoutTarget": target.startswith("@"),
            "_BubbleDock": dock,
            "_BubbleLowY": 430,
            "_BubbleHighY": 1330,
            "_BubbleGap": gap,
            # Field paths start at the window's root.
            "_Hand": "Steps/%s/Hand" % name,
            "_Bubble": "Steps/%s/Bubble" % name,
            "_Caption": "Steps/%s/Bubble/Caption" % name,
        }],
        "children": [
            {
                "name": "Bubble",
                "rect": rect((960, 230)),
                "position": [0, 0],
                "components": [image("Atlas/CommonAtlas:panel_white", sliced=True)],
                "children": [
                    {
                        "name": "MascotGlow",
                        "rect": rect((220, 220)),
                        "position": [-360, 8],
                        "components": [image("Atlas/CommonAtlas:fx_glow", "#FFE9A0C0")],
                    },
                    {
                        "name": "Mascot",
                        "rect": rect((170, 170)),
                        "position": [-360, 8],
                        "components": [image("Atlas/AnimalAtlas:%s" % mascot, aspect=True)],
                    },
                    {
                        "name": "Caption",
                        "rect": rect((670, 190)),
                        "position": [100, 4],
                        "components": [{
                            "type": "Text",
                            "text": caption,
                            "font": FONT,
                            "fontSize": 50,
                            "color": INK,
                            "alignment": "MiddleLeft",
                            "wrap": True,
                            "bestFit": True,
                            "minSize": 30,
                            "lineSpacing": 1.05,
                        }],
                    },
                ],
            },
            {
                "name": "Hand",
                "rect": rect((146, 170), pivot=(0.35, 0.95)),
                "components": [image("Atlas/CommonAtlas:hand_point")],
            },
        ],
    }


def window():
    steps = [panel(i, s) for i, s in enumerate(STEPS)]
    dims = [strip(n, DIM + "9E", True) for n in ("Top", "Bottom", "Left", "Right")]
    bars = [strip(n, GLOW, False) for n in ("Top", "Bottom", "Left", "Right")]
    return {
        "name": "GuideView",
        "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
        "components": [
            {"type": "CanvasGroup"},
            {
                "type": "WindowToggle",
                "on": [{"kind": "Fade", "duration": 0.2}],
                "off": [{"kind": "Fade", "duration": 0.12, "ease": "InQuad"}],
                "deactivateOnOff": True,
            },
            {
                "type": "GuideView",
                "_GuideSteps": ["Steps/%s" % s["name"] for s in steps],
                "_DimStrips": ["Dim/%s" % d["name"] for d in dims],
                "_FrameBars": ["Frame/%s" % b["name"] for b in bars],
                "_Ripple": "Ripple",
                "_Blocker": "Blocker",
            },
        ],
        "children": [
            {"name": "Dim", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
             "children": dims},
            {"name": "Frame", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
             "children": bars},
            {
                "name": "Ripple",
                "active": False,
                "rect": rect((180, 180)),
                "components": [image("Atlas/CommonAtlas:fx_glow", "#FFF6B0")],
            },
            {"name": "Steps", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
             "children": steps},
            {
                "name": "Blocker",
                "active": False,
                "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
                "components": [image("Atlas/CommonAtlas:white", "#00000000", True)],
            },
        ],
    }


def main():
    with open(OUT, "w", encoding="utf-8") as f:
        json.dump(window(), f, indent=2, ensure_ascii=False)
        f.write("\n")
    print("wrote", os.path.relpath(OUT, ROOT))


if __name__ == "__main__":
    main()
