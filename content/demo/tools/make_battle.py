#!/usr/bin/env python3
"""Writes the demo battle's skeletons and sprites (standard library only).

The two units, "Knight" and "Mage", are skeletons of five bones (root, body, head, arm, hand) with two
skins each and the animations "idle" (a slow breath, looped) and "attack" (the arm swings; the event
"hit" fires at the swing's end); the spark effect is a one-bone skeleton that bursts. Their pictures
are the bands of Battle/Battle_atlas0.png, which tools/make_pictures.py paints; each band is one sprite
here. Run from anywhere; the files are written
below v1 (then run tools/sync_shared.sh).
"""
import json
import os

HERE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BATTLE = "Assets/ResSource/Battle"
ATLAS = BATTLE + "/Battle_atlas0.png"
BANDS = ["steel", "gold", "blue", "green", "face", "weapon", "spark"]


def write(relative, document):
    path = os.path.join(HERE, "v1", relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as out:
        out.write(json.dumps(document, indent=2) + "\n")


def sprite(band):
    return BATTLE + "/Sprites/" + band + ".sprite"


def skeleton(width, height, reach, skins):
    """A figure `width` x `height` (skeleton units) whose arm is `reach` long; skins name a body band."""
    def body(band):
        return {"body": {"body": {"image": sprite(band), "width": width, "height": height}}}

    first = next(iter(skins.values()))
    return {
        "bones": [
            {"name": "root"},
            {"name": "body", "parent": "root", "y": height / 2},
            {"name": "head", "parent": "body", "y": height / 2 + 10},
            {"name": "arm", "parent": "body", "x": width / 2, "y": height / 6, "rotation": -30, "length": reach},
            {"name": "hand", "parent": "arm", "x": reach},
        ],
        "slots": [
            {"name": "body", "bone": "body", "attachment": "body"},
            {"name": "head", "bone": "head", "attachment": "head"},
            {"name": "weapon", "bone": "arm", "attachment": "weapon"},
        ],
        "skins": dict(
            {"default": dict(body(first),
                             head={"head": {"image": sprite("face"), "width": 20, "height": 20}},
                             weapon={"weapon": {"image": sprite("weapon"), "x": reach / 2, "width": reach,
                                                "height": 6}})},
            **{name: body(band) for name, band in skins.items()}),
        "events": {"hit": {"int": 0}},
        "animations": {
            "idle": {"bones": {
                "body": {"translate": [{"time": 0, "y": 0}, {"time": 0.5, "y": 3}, {"time": 1, "y": 0}]},
                "head": {"rotate": [{"time": 0, "angle": 0}, {"time": 0.5, "angle": 4}, {"time": 1, "angle": 0}]},
            }},
            "attack": {
                "bones": {"arm": {"rotate": [{"time": 0, "angle": 0}, {"time": 0.15, "angle": 60},
                                             {"time": 0.3, "angle": -50}, {"time": 0.6, "angle": 0}]}},
                "events": [{"time": 0.3, "name": "hit", "int": 1}],
            },
        },
    }


def spark():
    """The spark effect: one picture that bursts (grows, spins) over 0.3 s, then holds."""
    return {
        "bones": [{"name": "root"}],
        "slots": [{"name": "spark", "bone": "root", "attachment": "spark"}],
        "skins": {"default": {"spark": {"spark": {"image": sprite("spark"), "width": 16, "height": 16}}}},
        "animations": {"burst": {"bones": {"root": {
            "scale": [{"time": 0, "x": 0.4, "y": 0.4}, {"time": 0.3, "x": 1.6, "y": 1.6}],
            "rotate": [{"time": 0, "angle": 0}, {"time": 0.3, "angle": 90}],
        }}}},
    }


def main():
    for index, band in enumerate(BANDS):
        write(sprite(band), {"texture": ATLAS, "rect": [index * 16, 0, 16, 16]})
    write(BATTLE + "/Units/Knight.skeleton", skeleton(40, 60, 36, {"steel": "steel", "gold": "gold"}))
    write(BATTLE + "/Effects/Spark.skeleton", spark())
    write(BATTLE + "/Units/Mage.skeleton", skeleton(34, 66, 30, {"blue": "blue", "green": "green"}))


if __name__ == "__main__":
    main()
