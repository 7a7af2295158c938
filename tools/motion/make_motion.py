#!/usr/bin/env python3
"""Writes the figures' motion: the joints the clips turn (into assets/templates/Model_*.json), one
animation clip per animator state (assets/animations/*.json), the "clip" of each state (in
assets/animators/*.json) and the table of what moves (docs/motion.md).

Run from the repository root: python3 tools/motion/make_motion.py. It is idempotent: joints that
exist are kept, clips and the table are written afresh. State lengths are never changed, so the
timings code and sessions rely on hold.
"""

import json
import math
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TEMPLATES = os.path.join(ROOT, "assets", "templates")
ANIMATORS = os.path.join(ROOT, "assets", "animators")
ANIMATIONS = os.path.join(ROOT, "assets", "animations")
TABLE = os.path.join(ROOT, "docs", "motion.md")


def read(path):
    with open(path) as f:
        return json.load(f)


def write(path, data):
    """Keeps the indent a file already has, so a diff shows what changed."""
    indent = 2
    if os.path.exists(path):
        with open(path) as f:
            lines = f.read().splitlines()
        if len(lines) > 1:
            indent = max(1, len(lines[1]) - len(lines[1].lstrip(" ")))
    with open(path, "w") as f:
        json.dump(data, f, indent=indent)
        f.write("\n")


# ---- joints ------------------------------------------------------------------------------------
# A joint is an empty object at a pivot that takes over some shapes, their positions made relative
# to it; at rest every shape stays exactly where it was.

HEAD_SHAPES = ["Shape_Head", "Shape_Hair", "Shape_Ponytail", "Shape_EyeL", "Shape_EyeR", "Shape_Smile",
               "Shape_FangL", "Shape_FangR", "Shape_PupilL", "Shape_PupilR", "Shape_Lips", "Shape_Dorsal",
               "Shape_FinL", "Shape_FinR", "Shape_Muzzle", "Shape_Nose", "Shape_Shades", "Shape_EarL",
               "Shape_EarR", "Shape_EyeSlit", "Shape_Bow"]


def shape(template, name):
    for child in template.get("children", []):
        if child.get("name") == name:
            return child
    return None


def pos(entry):
    return entry.get("transform", {}).get("position", [0, 0, 0])


def size(entry):
    return entry.get("transform", {}).get("scale", [1, 1, 1])


def add_joint(template, joint, pivot, shapes):
    children = template.setdefault("children", [])
    if any(c.get("name") == joint for c in children):
        return False
    taken = [c for c in children if c.get("name") in shapes]
    if not taken:
        return False
    at = children.index(taken[0])
    for c in taken:
        p = pos(c)
        c.setdefault("transform", {})["position"] = [round(p[i] - pivot[i], 5) for i in range(3)]
        children.remove(c)
    children.insert(at, {"name": joint, "transform": {"position": [round(v, 5) for v in pivot]}, "children": taken})
    return True


def rig_humanoid(template, head_pivot_drop=0.5):
    """Head, shoulders and hips for figures made of Shape_Head, Shape_ArmL/R, Shape_LegL/R."""
    head = shape(template, "Shape_Head")
    if head:
        p, s = pos(head), size(head)
        shapes = [n for n in HEAD_SHAPES if shape(template, n)]
        add_joint(template, "Head", [0, p[1] - s[1] * head_pivot_drop, p[2]], shapes)
    for side in "LR":
        arm = shape(template, "Shape_Arm" + side)
        if arm:
            p, s = pos(arm), size(arm)
            add_joint(template, "Shoulder" + side, [p[0], p[1] + s[1] * 0.8, p[2]], ["Shape_Arm" + side])
        leg = shape(template, "Shape_Leg" + side) or shape(template, "Shape_Foot" + side)
        if leg:
            p, s = pos(leg), size(leg)
            add_joint(template, "Hip" + side, [p[0], p[1] + s[1], p[2]],
                      ["Shape_Leg" + side, "Shape_Shoe" + side, "Shape_Foot" + side])


def rig_templates():
    changed = []
    for name in ["Model_Selka", "Model_Tavi", "Model_Vorn", "Model_Fishman", "Model_Ozzo", "Model_Fenna",
                 "Model_GromBody"]:
        path = os.path.join(TEMPLATES, name + ".json")
        t = read(path)
        before = json.dumps(t)
        rig_humanoid(t)
        if json.dumps(t) != before:
            write(path, t)
            changed.append(name)

    def rig(name, joints):
        path = os.path.join(TEMPLATES, name + ".json")
        t = read(path)
        before = json.dumps(t)
        for joint, pivot, shapes in joints:
            add_joint(t, joint, pivot, shapes)
        if json.dumps(t) != before:
            write(path, t)
            changed.append(name)

    rig("Model_BrambleBody", [("LegFL", [-0.2, 0.44, -0.35], ["Shape_LegFL"]),
                              ("LegFR", [0.2, 0.44, -0.35], ["Shape_LegFR"]),
                              ("LegBL", [-0.2, 0.44, 0.35], ["Shape_LegBL"]),
                              ("LegBR", [0.2, 0.44, 0.35], ["Shape_LegBR"]),
                              ("Tail", [0, 0.85, 0.6], ["Shape_Tail"])])
    rig("Model_VornBat", [("WingL", [-0.08, 0.03, 0], ["Shape_WingL"]),
                          ("WingR", [0.08, 0.03, 0], ["Shape_WingR"])])
    rig("Model_Dolphin", [("Tail", [0.45, 0.55, 0], ["Shape_Tail"])])
    rig("Model_Pippo", [("WingL", [-0.45, 0.2, 0], ["Shape_WingL"]), ("WingR", [0.45, 0.2, 0], ["Shape_WingR"])])
    rig("Model_Gloop", [("Stalks", [0, 0.9, 0], ["Shape_StalkL", "Shape_StalkR", "Shape_TipL", "Shape_TipR"])])

    # Grom's hands: empty points at the ends of his arms, where what he juggles is caught.
    path = os.path.join(TEMPLATES, "Model_GromBody.json")
    t = read(path)
    before = json.dumps(t)
    for side, (shoulder, hand) in GROM_HANDS.items():
        joint = shape(t, shoulder)
        if joint and not shape(joint, "Hand" + side):
            joint.setdefault("children", []).append({"name": "Hand" + side, "transform": {"position": hand}})
    if json.dumps(t) != before:
        write(path, t)
        changed.append("Model_GromBody")
    return changed


# Each hand: its shoulder joint and the end of that arm in the shoulder's space (the arm's capsule
# is 0.6 long, hanging from 0.24 under the joint, tilted out by its own z turn).
GROM_HANDS = {"L": ("ShoulderL", [-0.12, -0.5, 0]), "R": ("ShoulderR", [0.17, -0.49, 0])}
GROM_SHOULDERS = {"L": [-0.62, 1.04, 0], "R": [0.5, 1.24, 0]}


# ---- curves ------------------------------------------------------------------------------------

def r(v):
    return round(v, 4)


def wave(length, amplitude, cycles=1.0, phase=0.0, base=0.0, steps=8):
    """A sine of whole cycles over length, keyed with its own slopes."""
    keys = []
    n = max(2, int(math.ceil(steps * cycles)))
    w = 2 * math.pi * cycles / length
    for i in range(n + 1):
        t = length * i / n
        a = w * t + phase
        v = base + amplitude * math.sin(a)
        slope = amplitude * w * math.cos(a)
        keys.append([r(t), r(v), r(slope), r(slope)])
    return keys


def hold(length, value):
    return [[0, value], [r(length), value]]


def through(points):
    """Keys through (time, value) points with slopes from their neighbours (a smooth path that
    stops at the first and last point)."""
    keys = []
    for i, (t, v) in enumerate(points):
        if i == 0 or i == len(points) - 1:
            slope = 0.0
        else:
            (t0, v0), (t1, v1) = points[i - 1], points[i + 1]
            slope = (v1 - v0) / (t1 - t0)
        keys.append([r(t), r(v), r(slope), r(slope)])
    return keys


def curve(part, prop, keys):
    return {"part": part, "property": prop, "keys": keys}


class Clip:
    def __init__(self, name, length, loop, what):
        self.name, self.length, self.loop, self.what = name, length, loop, what
        self.curves = []

    def add(self, part, prop, keys):
        self.curves.append(curve(part, prop, keys))
        return self

    def json(self):
        return {"length": self.length, "wrap": "loop" if self.loop else "once", "curves": self.curves}


def join(prefix, part):
    return part if not prefix else (prefix + "/" + part if part else prefix)


# ---- motions -----------------------------------------------------------------------------------
# Each takes the clip to fill and the figure: a dict of part paths below the animator ("body",
# "head", "armL", ...); a part the figure lacks is left out.

def breathe(c, f, amount=0.025, cycles=1):
    L = c.length
    if "body" in f:
        c.add(f["body"], "scale.y", wave(L, amount, cycles, base=1.0))
        c.add(f["body"], "scale.x", wave(L, -amount / 2, cycles, base=1.0))
    if "head" in f:
        c.add(f["head"], "rotation.x", wave(L, 3, cycles, phase=1.0))
    for side, sign in (("armL", 1), ("armR", -1)):
        if side in f:
            c.add(f[side], "rotation.z", wave(L, 3 * sign, cycles, phase=0.5))


def bob(c, part, height, cycles, phase=0.0):
    c.add(part, "position.y", wave(c.length, height, cycles, phase=phase))


def walk(c, f, cycles, swing=28, height=0.04):
    L = c.length
    for side, sign in (("legL", 1), ("legR", -1)):
        if side in f:
            c.add(f[side], "rotation.x", wave(L, swing * sign, cycles))
    for side, sign in (("armL", -1), ("armR", 1)):
        if side in f:
            c.add(f[side], "rotation.x", wave(L, swing * 0.8 * sign, cycles))
    if "body" in f:
        c.add(f["body"], "position.y", wave(L, height, cycles * 2, phase=-math.pi / 2, base=height))
    if "head" in f:
        c.add(f["head"], "rotation.z", wave(L, 4, cycles))


def trot(c, f, cycles, swing=35):
    """Four legs in diagonal pairs, the tail up and wagging, the body bouncing."""
    L = c.length
    for leg, sign in (("legFL", 1), ("legBR", 1), ("legFR", -1), ("legBL", -1)):
        if leg in f:
            c.add(f[leg], "rotation.x", wave(L, swing * sign, cycles))
    if "body" in f:
        c.add(f["body"], "position.y", wave(L, 0.06, cycles * 2, phase=-math.pi / 2, base=0.06))
        c.add(f["body"], "rotation.x", wave(L, 3, cycles * 2))
    if "tail" in f:
        c.add(f["tail"], "rotation.y", wave(L, 30, cycles * 2))


def dance(c, f, cycles, style=0):
    L = c.length
    up = [150, 120, 90, 160, 60][style % 5]
    if "armL" in f:
        c.add(f["armL"], "rotation.z", wave(L, 40, cycles, base=-up if style % 2 == 0 else -60))
    if "armR" in f:
        c.add(f["armR"], "rotation.z", wave(L, 40, cycles, phase=math.pi, base=up if style % 2 == 0 else 60))
    if "body" in f:
        c.add(f["body"], "rotation.y", wave(L, 20 + 5 * style, cycles))
        c.add(f["body"], "position.y", wave(L, 0.06, cycles * 2, phase=-math.pi / 2, base=0.06))
    for side, sign in (("legL", 1), ("legR", -1)):
        if side in f:
            c.add(f[side], "rotation.z", wave(L, 10 * sign, cycles * 2))
    if "head" in f:
        c.add(f["head"], "rotation.z", wave(L, 10, cycles))


def sway(c, part, degrees, cycles, axis="rotation.z"):
    c.add(part, axis, wave(c.length, degrees, cycles))


def jump(c, part, height, start=0.2, end=0.8, squash=True):
    L = c.length
    t0, t1 = L * start, L * end
    # Flat at every key: it stays exactly on the ground until take-off.
    c.add(part, "position.y", [[0, 0], [r(t0), 0], [r((t0 + t1) / 2), r(height)], [r(t1), 0], [r(L), 0]])
    if squash:
        c.add(part, "scale.y", through([(0, 1), (t0 * 0.8, 0.85), (t0 + 0.05 * L, 1.08), (t1, 0.9), (L, 1)]))


def throw(c, f, arm="armR", release=0.55):
    L = c.length
    if arm in f:
        c.add(f[arm], "rotation.x", through([(0, 0), (L * 0.35, -150), (L * release, 40), (L * 0.8, 10), (L, 0)]))
    if "body" in f:
        c.add(f["body"], "rotation.y", through([(0, 0), (L * 0.35, -20), (L * release, 15), (L, 0)]))


def cheer(c, f, cycles):
    L = c.length
    if "armL" in f:
        c.add(f["armL"], "rotation.z", wave(L, 25, cycles, base=-140))
    if "armR" in f:
        c.add(f["armR"], "rotation.z", wave(L, 25, cycles, base=140))
    if "body" in f:
        c.add(f["body"], "position.y", wave(L, 0.08, cycles, phase=-math.pi / 2, base=0.08))


def gesture(c, f, arm="armR", toward=-70):
    L = c.length
    if arm in f:
        c.add(f[arm], "rotation.z", through([(0, 0), (L * 0.25, -toward), (L * 0.5, -toward * 0.8),
                                              (L * 0.7, -toward), (L, 0)]))
        c.add(f[arm], "rotation.x", through([(0, 0), (L * 0.25, -40), (L * 0.7, -40), (L, 0)]))
    if "head" in f:
        c.add(f["head"], "rotation.y", through([(0, 0), (L * 0.3, 25), (L * 0.7, 25), (L, 0)]))


def flap(c, f, beats, degrees=40):
    L = c.length
    if "wingL" in f:
        c.add(f["wingL"], "rotation.z", wave(L, degrees, beats))
    if "wingR" in f:
        c.add(f["wingR"], "rotation.z", wave(L, -degrees, beats))


def spin(c, part, turns, axis="rotation.y"):
    L = c.length
    slope = 360.0 * turns / L
    c.add(part, axis, [[0, 0, r(slope), r(slope)], [r(L), r(360.0 * turns), r(slope), r(slope)]])


def path(c, part, points, axes=("x", "y", "z")):
    """points: (time, (x, y, z)) offsets from the rest position."""
    for i, axis in enumerate(axes):
        c.add(part, "position." + axis, through([(t, p[i]) for t, p in points]))


def pulse(c, part, amount, cycles):
    for axis in ("x", "y", "z"):
        c.add(part, "scale." + axis, wave(c.length, amount, cycles, phase=math.pi / 2, base=1.0))


def swim(c, f, cycles, tail=25):
    L = c.length
    if "tail" in f:
        c.add(f["tail"], "rotation.z", wave(L, tail, cycles))
    if "body" in f:
        c.add(f["body"], "rotation.z", wave(L, 6, cycles, phase=math.pi / 2))
        c.add(f["body"], "position.y", wave(L, 0.05, cycles))


# ---- figures -----------------------------------------------------------------------------------

def humanoid(prefix, model):
    base = join(prefix, model)
    return {"body": prefix if prefix else model, "head": join(base, "Head"),
            "armL": join(base, "ShoulderL"), "armR": join(base, "ShoulderR"),
            "legL": join(base, "HipL"), "legR": join(base, "HipR")}


def grom(prefix, model="Model_Grom", head=None):
    base = join(join(prefix, model), "Model_GromBody")
    f = {"body": prefix if prefix else model, "armL": join(base, "ShoulderL"), "armR": join(base, "ShoulderR"),
         "legL": join(base, "HipL"), "legR": join(base, "HipR")}
    f["head"] = head if head else join(join(prefix, model), "Model_GromHead")
    return f


def bramble(prefix):
    body = join(prefix, "Model_BrambleBody")
    return {"body": prefix, "legFL": join(body, "LegFL"), "legFR": join(body, "LegFR"), "legBL": join(body, "LegBL"),
            "legBR": join(body, "LegBR"), "tail": join(body, "Tail")}


def bat(prefix):
    base = join(prefix, "Model_VornBat")
    return {"body": base, "wingL": join(base, "WingL"), "wingR": join(base, "WingR")}


# ---- states ------------------------------------------------------------------------------------
# Per controller: a function from (state name, length, loop) to the clip's motion and a line for
# the table.

def deck_bat_points(flight):
    """The bat's flights between Selka's stops (the deck's world, relative to the bat's place
    above stop 0); it flies up, across and down to 0.8 above the stop it lands on."""
    stops = [(0.43107, 3.405, 75.659), (-16.12, 0.071, 93.30214), (18.82, 0.05876708, 80.73377)]
    rest = (0.43, 4.2, 75.7)
    frm, to = stops[flight], stops[(flight + 1) % 3]
    a = tuple(frm[i] + (0.8 if i == 1 else 0.0) - rest[i] for i in range(3))
    b = tuple(to[i] + (0.8 if i == 1 else 0.0) - rest[i] for i in range(3))
    return a, b


# Fetch: Bramble (at (0, 0, 7), turned round) runs, facing the way he goes, to where his mouth
# (the MouthBone at his muzzle, on his neck) meets a treat or the frisbee, bowing his head down to
# it, and comes home again, facing the player, where the next step of the story expects him.
# Spots are world positions: the treat spots, and where the frisbee's flights land (their last
# points).
FETCH_HOME = (0.0, 0.0, 7.0)
# His figure in BrambleModel's space (ahead is +z): the bow's pivot at his front feet, the neck's
# pivot over his collar from it, and his mouth from the neck. They match the rig in Fetch.json.
FETCH_BOW = (0.0, 0.0, 0.63)
FETCH_NECK = (0.0, 1.53, 0.27)
FETCH_MOUTH_ON_NECK = (0.0, 0.126, 1.152)
FETCH_MOUTH = (0.0, FETCH_BOW[1] + FETCH_NECK[1] + FETCH_MOUTH_ON_NECK[1],
               FETCH_BOW[2] + FETCH_NECK[2] + FETCH_MOUTH_ON_NECK[2])
FETCH_SPOTS = {"treat0": (-3, 0.3, 5), "treat1": (3, 0.3, 6), "treat2": (-2, 0.3, 9), "treat3": (1.5, 0.3, 3.5),
               "treat4": (4.5, 0.3, 11), "left": (-3, 0.8, 8), "middle": (0, 0.8, 10), "right": (4, 0.8, 11)}
# state: (spot, arrive, leave, home) in seconds; arrive None starts at the spot, home None stays.
FETCH_TRIPS = {
    "StartGetFirstBone": ("treat0", 3.0, None, None),
    "GrabFirstBone": ("treat0", None, None, None),
    "BrambleJumpDownGetBonesPart2": ("treat0", None, 0.8, 2.5),
    "RunToSecondBone": ("treat1", 1.8, 2.4, 4.0),
    "StartGetSecondBone": ("treat1", 2.0, 2.7, 4.5),
    "RunToThirdBone": ("treat2", 1.0, 1.4, 2.5),
    "StartGetThirdBone": ("treat2", 1.0, 1.4, 2.5),
    "RunFromThirdBoneToPlayer": ("treat3", 0.8, 1.1, 2.0),
    "StartGetFourthBone": ("treat3", 0.9, 1.3, 2.35),
    "RunToFifthBoneOverBoard": ("treat4", 0.6, 0.8, 1.5),
    "StartGetFifthBone": ("treat4", 0.6, 0.8, 1.5),
    "StartChaseFrisbeeLeft": ("left", 5.0, 5.6, 8.5),
    "StartChaseFrisbeeCenter": ("middle", 5.9, 6.5, 9.6),
    "StartChaseFrisbeeRight": ("right", 1.8, 2.0, 3.0),
}


def turn_x(degrees, y, z):
    """(y, z) turned about x: positive degrees bring +z down."""
    a = math.radians(degrees)
    return y * math.cos(a) - z * math.sin(a), y * math.sin(a) + z * math.cos(a)


def fetch_bow(height):
    """How he bows to bring his mouth down to height: his body tipped forward over his front
    feet and lowered a little, his neck bent down; and how far ahead of him his mouth is then."""
    tip, drop = (10.0, -0.08) if height < 0.5 else (5.0, 0.0)
    ny, nz = turn_x(tip, FETCH_NECK[1], FETCH_NECK[2])
    r = math.hypot(FETCH_MOUTH_ON_NECK[1], FETCH_MOUTH_ON_NECK[2])
    rest = math.degrees(math.atan2(FETCH_MOUTH_ON_NECK[1], FETCH_MOUTH_ON_NECK[2]))
    below = (height - (FETCH_BOW[1] + drop + ny)) / r
    total = rest - math.degrees(math.asin(max(-1.0, min(1.0, below))))
    my, mz = turn_x(total, FETCH_MOUTH_ON_NECK[1], FETCH_MOUTH_ON_NECK[2])
    return tip, drop, total - tip, FETCH_BOW[2] + nz + mz


def fetch_heading(spot):
    """The way Bramble runs from home to spot (x, z), and the turns (degrees over his rest
    rotation) that face him that way and back: at rest he faces -z."""
    s = FETCH_SPOTS[spot]
    dx, dz = s[0] - FETCH_HOME[0], s[2] - (FETCH_HOME[2] - FETCH_MOUTH[2])
    n = math.hypot(dx, dz) or 1.0
    dx, dz = dx / n, dz / n
    return (dx, dz), math.degrees(math.atan2(-dx, -dz)), math.degrees(math.atan2(dx, dz))


def fetch_offset(spot):
    """Bramble's offset (in the world, his parent's space) that puts his mouth on spot, facing
    the way he ran and bowed down to it, and the bow."""
    s = FETCH_SPOTS[spot]
    (dx, dz), _, _ = fetch_heading(spot)
    bow = fetch_bow(s[1])
    reach = bow[3]
    return (s[0] - reach * dx - FETCH_HOME[0], 0.0, s[2] - reach * dz - FETCH_HOME[2]), bow


def fetch_trip(c, f, bow_part, neck, spot, arrive, leave, home):
    L = c.length
    at, (tip, drop, bend, _) = fetch_offset(spot)
    _, out, back = fetch_heading(spot)
    zero = (0.0, 0.0, 0.0)
    points, bowed, turn = [], [], []
    if arrive is None:
        points.append((0, at))
        bowed.append((0, 1.0))
        turn.append((0, out))
    else:
        points += [(0, zero), (arrive, at)]
        bowed += [(0, 0.0), (max(0.0, arrive - 0.4), 0.0), (arrive, 1.0)]
        turn += [(0, 0.0), (min(0.3, arrive / 3), out), (arrive, out)]
    if home is None:
        points.append((L, at))
        bowed.append((L, 1.0))
        turn.append((L, out))
    else:
        points += [(leave, at), (home, zero)]
        bowed += [(leave, 1.0), (min(home, leave + 0.4), 0.0)]
        step = min(0.4, (home - leave) / 3)
        turn += [(leave, out), (leave + step, back), (home - step, back), (home, 0.0)]
        if home < L:
            points.append((L, zero))
            bowed.append((L, 0.0))
            turn.append((L, 0.0))
    # Flat keys: he stops at each place, each heading and each bow.
    for i, axis in enumerate("xyz"):
        if axis != "y":
            c.add("", "position." + axis, [[r(t), r(p[i])] for t, p in points])
    c.add("", "rotation.y", [[r(t), r(v)] for t, v in turn])
    c.add(bow_part, "rotation.x", [[r(t), r(v * tip)] for t, v in bowed])
    c.add(bow_part, "position.y", [[r(t), r(v * drop)] for t, v in bowed])
    c.add(neck, "rotation.x", [[r(t), r(v * bend)] for t, v in bowed])
    running = [t for t, _ in points]
    if len(running) > 1 and running[-1] > running[0]:
        trot(c, f, max(2, round(L * 2)))


# The deck's Grom: GromBody turns him, its Model_GromBody is turned round and 1.8 times his
# figure; what he juggles hangs from JuggleHands at its rest place (all as Deck_Content has them).
DECK_JUGGLE_HANDS = (0.0, 2.8, 0.6)
DECK_GROM_SCALE = 1.8
DECK_THROW_RELEASE = 0.55  # the throw state's event that sends the cake off


def turn_y(degrees, x, z):
    """(x, z) turned about y: positive degrees bring +z towards +x."""
    a = math.radians(degrees)
    return x * math.cos(a) + z * math.sin(a), -x * math.sin(a) + z * math.cos(a)


def grom_hand(side, arm, body_yaw=0.0):
    """Where the deck Grom's hand is, in his own space, with that arm turned arm degrees about x
    and his body turned body_yaw."""
    sx, sy, sz = GROM_SHOULDERS[side]
    hx, hy, hz = GROM_HANDS[side][1]
    hy, hz = turn_x(arm, hy, hz)
    mx, my, mz = sx + hx, sy + hy, sz + hz
    # Turned round and scaled inside GromBody.
    x, y, z = -mx * DECK_GROM_SCALE, my * DECK_GROM_SCALE, -mz * DECK_GROM_SCALE
    x, z = turn_y(body_yaw, x, z)
    return x, y, z


def offset_from(part, point):
    """The offset over its rest place that puts a juggled part at point (in Grom's space)."""
    rest = deck_juggle_place(part)
    return tuple(point[i] - DECK_JUGGLE_HANDS[i] - rest[i] for i in range(3))


def deck_juggle_place(part):
    """A juggled part's rest place under JuggleHands: the cake in his right hand where the throw
    lets it go, the ball in his left hand hanging at rest (the throw leaves that arm alone)."""
    at = deck_cake_rest() if part == "JuggleCake" else grom_hand("L", 0.0)
    return tuple(r(at[i] - DECK_JUGGLE_HANDS[i]) for i in range(3))


def place_deck_cake():
    """Writes the juggled parts' rest places into Deck_Content, so clips and the throw agree."""
    path = os.path.join(TEMPLATES, "Deck_Content.json")
    t = read(path)
    changed = []

    def visit(node):
        if node.get("name") in ("JuggleCake", "JuggleBall"):
            node.setdefault("transform", {})["position"] = list(deck_juggle_place(node["name"]))
            changed.append(True)
        for child in node.get("children", []):
            visit(child)

    visit(t)
    if changed:
        write(path, t)


def deck_juggle_arm(side, t, L, cycles):
    sign = 1 if side == "L" else -1
    return 80 + 15 * sign * math.sin(2 * math.pi * cycles * 2 * t / L)


def deck_juggle(c, f, cycles):
    """The cake and the ball go from hand to hand: each is caught in a hand, carried with it a
    moment, thrown up over to the other hand and caught there as the next half-turn starts. The
    arms are held out in front, pumping."""
    L = c.length
    c.add(f["armL"], "rotation.x", wave(L, 15, cycles * 2, base=80))
    c.add(f["armR"], "rotation.x", wave(L, -15, cycles * 2, base=80))
    half = L / cycles / 2
    hold = 0.2 * half
    for part, first, height in (("JuggleCake", "L", 1.3), ("JuggleBall", "R", 0.8)):
        points = []
        for k in range(cycles * 2):
            start = k * half
            here = first if k % 2 == 0 else ("R" if first == "L" else "L")
            there = "R" if here == "L" else "L"
            # Caught at start, carried in the hand, then thrown to the other hand.
            for i in range(7):
                t = start + hold * i / 6
                points.append((t, grom_hand(here, deck_juggle_arm(here, t, L, cycles))))
            a = grom_hand(here, deck_juggle_arm(here, start + hold, L, cycles))
            b = grom_hand(there, deck_juggle_arm(there, start + half, L, cycles))
            steps = 8
            for i in range(1, steps):
                u = i / steps
                lift = 4 * height * u * (1 - u)
                points.append((start + hold + (half - hold) * u,
                               (a[0] + (b[0] - a[0]) * u, a[1] + (b[1] - a[1]) * u + lift, a[2] + (b[2] - a[2]) * u)))
        points.append((L, grom_hand(first, deck_juggle_arm(first, L, L, cycles))))
        offsets = [(t, offset_from(part, p)) for t, p in points]
        for i, axis in enumerate("xyz"):
            c.add("JuggleHands/" + part, "position." + axis, through([(t, o[i]) for t, o in offsets]))
    c.add("JuggleHands/GromJuggleHead", "position.y", wave(L, 0.3, cycles * 2, phase=-math.pi / 2, base=0.3))


def deck_throw_pose(t):
    """The throwing arm and the body's turn over the throw: from the juggle's arm out front, a
    wind-up back over his shoulder, and the release forwards at the throw's event."""
    arm = [(0, 80), (0.3, -140), (DECK_THROW_RELEASE, 30), (0.9, 10), (1.6, 0)]
    body = [(0, 0), (0.3, -20), (DECK_THROW_RELEASE, 15), (1.6, 0)]
    return arm, body


def deck_throw(c, f):
    """The cake rides in his right hand through the wind-up and leaves it at the release: its
    rest place is the hand at the release, so the flight the event starts begins in his hand."""
    arm, body = deck_throw_pose(0)
    c.add(f["armR"], "rotation.x", through(arm))
    c.add(f["body"], "rotation.y", through(body))
    # The cake's path follows the hand, sampled along the same curves the clip plays.
    arm_keys, body_keys = through(arm), through(body)
    release = deck_cake_rest()
    points = []
    steps = 22
    for i in range(steps + 1):
        t = DECK_THROW_RELEASE * i / steps
        hand = grom_hand("R", hermite(arm_keys, t), hermite(body_keys, t))
        points.append((t, tuple(hand[k] - release[k] for k in range(3))))
    points.append((c.length, (0.0, 0.0, 0.0)))
    for i, axis in enumerate("xyz"):
        c.add("JuggleHands/JuggleCake", "position." + axis, through([(t, p[i]) for t, p in points]))


def deck_cake_rest():
    """The cake's rest place in Grom's space: his right hand at the throw's release."""
    arm, body = deck_throw_pose(0)
    return grom_hand("R", hermite(through(arm), DECK_THROW_RELEASE), hermite(through(body), DECK_THROW_RELEASE))


# The food-fight page's Grom: his figure as it is (no turn, no scale) beside the cake's holder,
# GromProp2, which the page throws the cake from and puts it back into.
PAGE_CAKE_HOLDER = (0.35, 1.3, 0.0)
PAGE_THROW_RELEASE = 0.5  # the throw state's event


def page_hand(arm, body_yaw=0.0):
    sx, sy, sz = GROM_SHOULDERS["R"]
    hx, hy, hz = GROM_HANDS["R"][1]
    hy, hz = turn_x(arm, hy, hz)
    x, z = turn_y(body_yaw, sx + hx, sz + hz)
    return x, sy + hy, z


def page_juggle(c, f, cycles):
    """The cake goes up from his right hand, held out in front, and comes down into it again,
    once a turn; his left arm pumps."""
    L = c.length
    turn = L / cycles
    c.add(f["armL"], "rotation.x", wave(L, 35, cycles * 2))
    arm = lambda t: 60 + 12 * math.sin(2 * math.pi * t / turn)
    c.add(f["armR"], "rotation.x", wave(L, 12, cycles, base=60))
    points, hold = [], 0.25 * turn
    for k in range(cycles):
        start = k * turn
        for i in range(5):
            t = start + hold * i / 4
            points.append((t, page_hand(arm(t))))
        a, b = page_hand(arm(start + hold)), page_hand(arm(start + turn))
        for i in range(1, 8):
            u = i / 8
            lift = 4 * 0.9 * u * (1 - u)
            points.append((start + hold + (turn - hold) * u, tuple(a[j] + (b[j] - a[j]) * u + (lift if j == 1 else 0)
                                                                  for j in range(3))))
    points.append((L, page_hand(arm(L))))
    for i, axis in enumerate("xyz"):
        c.add("GromProp2", "position." + axis, through([(t, p[i] - PAGE_CAKE_HOLDER[i]) for t, p in points]))


def page_throw(c, f):
    """The holder rides in his right hand through the wind-up to the release at the event, then
    goes back to its place, where the cake is put back after its flight."""
    L = c.length
    arm = [(0, 60), (0.25, -140), (PAGE_THROW_RELEASE, 30), (0.8, 10), (L, 0)]
    body = [(0, 0), (0.25, -20), (PAGE_THROW_RELEASE, 15), (L, 0)]
    c.add(f["armR"], "rotation.x", through(arm))
    c.add(f["body"], "rotation.y", through(body))
    arm_keys, body_keys = through(arm), through(body)
    points = []
    for i in range(21):
        t = PAGE_THROW_RELEASE * i / 20
        hand = page_hand(hermite(arm_keys, t), hermite(body_keys, t))
        points.append((t, tuple(hand[k] - PAGE_CAKE_HOLDER[k] for k in range(3))))
    points.append((L, (0.0, 0.0, 0.0)))
    for i, axis in enumerate("xyz"):
        c.add("GromProp2", "position." + axis, through([(t, p[i]) for t, p in points]))


def hermite(keys, t):
    """A curve's value at t, as the engine's curves evaluate keyed tangents (cubic Hermite)."""
    if t <= keys[0][0]:
        return keys[0][1]
    for (t0, v0, *s0), (t1, v1, *s1) in zip(keys, keys[1:]):
        if t <= t1:
            m0 = s0[1] if len(s0) > 1 else 0.0
            m1 = s1[0] if s1 else 0.0
            h = t1 - t0
            u = (t - t0) / h
            return ((2 * u ** 3 - 3 * u ** 2 + 1) * v0 + (u ** 3 - 2 * u ** 2 + u) * h * m0 +
                    (-2 * u ** 3 + 3 * u ** 2) * v1 + (u ** 3 - u ** 2) * h * m1)
    return keys[-1][1]


def fetch_trip_text(spot, arrive, leave, home, L):
    place = FETCH_SPOTS[spot]
    where = "the frisbee's landing %s" % (place,) if spot in ("left", "middle", "right") else "the treat at %s" % (place,)
    if arrive is None and home is None:
        return "stays with his mouth at %s" % where
    if arrive is None:
        return "mouth at %s until %gs, runs home by %gs" % (where, leave, home)
    if home is None:
        return "runs until his mouth is at %s at %gs" % (where, arrive)
    return "runs until his mouth is at %s at %gs, home again by %gs" % (where, arrive, home)


def clip_name(controller, state):
    # A state's clip file is named after it; a trailing "PartN" reads as its step number.
    return controller + "_" + re.sub(r"Part(\d+)$", r"Step\1", state)


def motions(controller, state, L, loop):
    c = Clip(clip_name(controller, state), L, loop, "")
    cycles = max(1, round(L / 1.0)) if loop else 1
    what = ""

    if controller == "Bramble":  # the AR dog page
        f = {"body": "Body", "model": "Model_BrambleBody", "tail": "Model_BrambleBody/Tail",
             "legFL": "Model_BrambleBody/LegFL", "legFR": "Model_BrambleBody/LegFR"}
        if state == "Bramble_Idle":
            for p in ("Body", "Model_BrambleBody"):
                c.add(p, "scale.y", wave(L, 0.02, cycles, base=1.0))
            sway(c, f["tail"], 12, cycles * 2, "rotation.y")
            what = "breathes, tail sways"
        elif state == "Bark":
            c.add("Body/Neck", "rotation.x", through([(0, 0), (L * 0.2, -18), (L * 0.35, 8), (L * 0.5, -18),
                                                     (L * 0.65, 8), (L, 0)]))
            jump(c, "Model_BrambleBody", 0.08, 0.15, 0.45, squash=False)
            jump(c, "Body", 0.08, 0.15, 0.45, squash=False)
            what = "two barks: head up and snapping, a little hop"
        elif state == "WagTail":
            sway(c, f["tail"], 45, 4, "rotation.y")
            sway(c, "Model_BrambleBody", 4, 2, "rotation.y")
            sway(c, "Body", 4, 2, "rotation.y")
            what = "tail wags 4 times a second, hips sway"
        elif state == "Bramble_LickScreen":
            for p in ("Body", "Model_BrambleBody"):
                c.add(p, "position.z", through([(0, 0), (L * 0.3, -0.35), (L * 0.7, -0.35), (L, 0)]))
                c.add(p, "position.y", through([(0, 0), (L * 0.3, 0.25), (L * 0.7, 0.25), (L, 0)]))
            c.add("Body/Neck", "rotation.x", through([(0, 0), (L * 0.3, -25), (L * 0.45, -10), (L * 0.6, -25),
                                                     (L, 0)]))
            what = "rears up to the screen and licks"

    elif controller == "Bramble_Fetch":
        # The animator sits on Bramble himself. His figure: BrambleModel/Body (jumps), its Bow
        # (tips over the front feet), under it his torso and legs, and his Neck with the head and
        # the MouthBone. The trot bobs the torso only, so his mouth is steady when he stops.
        f = bramble("BrambleModel/Body/Bow")
        f["body"] = "BrambleModel/Body/Bow/Model_BrambleBody"
        bow_part = "BrambleModel/Body/Bow"
        head = "BrambleModel/Body/Bow/Neck"
        trip = FETCH_TRIPS.get(state)
        if state.startswith("BramBody_"):
            # The body layer: a light breath under the base layer's runs.
            c.add(f["body"], "scale.y", wave(L, 0.015, cycles, base=1.0))
            what = "breathes (body layer)"
        elif state == "BrambleIdle":
            c.add(f["body"], "scale.y", wave(L, 0.02, cycles, base=1.0))
            sway(c, f["tail"], 15, cycles * 2, "rotation.y")
            what = "breathes at home, tail sways"
        elif trip:
            spot, arrive, leave, home = trip
            fetch_trip(c, f, bow_part, head, spot, arrive, leave, home)
            what = fetch_trip_text(spot, arrive, leave, home, L)
        elif "Jump" in state:
            jump(c, "BrambleModel/Body", 0.6)
            what = "jumps"
        elif "Chomp" in state:
            c.add(head, "rotation.x", through([(0, 0), (L * 0.3, 30), (L * 0.5, 10), (L * 0.7, 30), (L, 0)]))
            what = "ducks and chomps"
        else:
            trot(c, f, max(1, round(L * 2)))
            what = "trots on the spot"

    elif controller in ("Frisbee", "Frisbee_Fetch"):
        part = "Model_Frisbee" if controller == "Frisbee" else "Disc"
        if state == "FrisbeeIdle":
            c.add(part, "position.y", wave(L, 0.02, cycles))
            what = "bobs"
        else:
            spin(c, part, round(L * 3))
            what = "spins in flight"

    elif controller in ("VornBat", "Deck_Bat"):
        f = bat("")
        if "Hover" in state:
            flap(c, f, round(L * 4))
            bob(c, f["body"], 0.05, cycles)
            what = "wings beat 4 times a second, bobs"
        elif controller == "Deck_Bat":
            flight = {"CruisinBatMoveToFirstStop": 0, "CruisinBatMoveToSecondStop": 1,
                      "CruisinBatMoveToThirdStop": 2}[state]
            a, b = deck_bat_points(flight)
            top = max(a[1], b[1]) + 4.0
            mid = tuple((a[i] + b[i]) / 2 for i in range(3))
            path(c, "", [(0, a), (1.0, (a[0], a[1] + 1.5, a[2])), (L * 0.5, (mid[0], top, mid[2])),
                         (L - 1.0, (b[0], b[1] + 1.5, b[2])), (L, b)])
            flap(c, f, round(L * 4))
            what = "flies from Selka's stop %d up, across and down to stop %d" % (flight, (flight + 1) % 3)
        else:
            flap(c, f, round(L * 5))
            c.add("", "position.y", through([(0, 0), (L * 0.3, 0.4), (L, -0.6)]))
            c.add("", "scale.x", through([(0, 1), (L * 0.6, 1), (L, 0.2)]))
            c.add("", "scale.y", through([(0, 1), (L * 0.6, 1), (L, 0.2)]))
            c.add("", "scale.z", through([(0, 1), (L * 0.6, 1), (L, 0.2)]))
            what = "flaps up and dives into the book, shrinking"

    elif controller in ("Deck_Selka", "Selka_CoverBook", "Selka_DJ", "SelkaHumanoid_DJ", "SelkaCover", "Surf_Selka"):
        prefix = {"Deck_Selka": "SelkaBody", "Surf_Selka": "SelkaBody"}.get(controller, "")
        f = humanoid(prefix, "Model_Selka")
        if controller == "Surf_Selka":
            breathe(c, f)
            c.add(f["body"], "rotation.z", wave(L, 6, cycles))
            c.add("", "rotation.x", wave(L, 3, cycles, phase=1.0))
            what = "balances on the board, arms out"
            for side, base in (("armL", -60), ("armR", 60)):
                c.add(f[side], "rotation.z", wave(L, 8, cycles, base=base))
        elif state == "LeaningSnap":
            c.add(f["armR"], "rotation.z", through([(0, 0), (L * 0.4, 100), (L * 0.6, 110), (L, 90)]))
            c.add(f["body"], "rotation.z", through([(0, 0), (L * 0.5, -8), (L, -8)]))
            what = "leans and raises her hand to snap"
        elif "Dance" in state:
            dance(c, f, cycles, 1)
            what = "dances: arms swing, hips turn, knees bounce"
        elif state == "Suprise_Full":
            jump(c, f["body"], 0.3, 0.05, 0.15)
            cheer_clip = [(0, 0), (L * 0.1, 150), (L * 0.3, 130), (L * 0.6, 40), (L, 0)]
            c.add(f["armR"], "rotation.z", through(cheer_clip))
            c.add(f["armL"], "rotation.z", through([(t, -v) for t, v in cheer_clip]))
            c.add(f["head"], "rotation.y", through([(0, 0), (L * 0.2, 20), (L * 0.5, -20), (L * 0.8, 0), (L, 0)]))
            what = "jumps in surprise, arms up, looks around"
        else:
            breathe(c, f)
            what = "breathes, looks about"
            c.add(f["head"], "rotation.y", wave(L, 8, cycles))

    elif controller in ("Vorn_Cover", "Vorn_DJ"):
        f = humanoid("", "Model_Vorn")
        if "Dance" in state or "Start" in state:
            dance(c, f, max(1, round(L * 2)) if "Dance" in state and L > 10 else cycles, 2)
            what = "dances"
        else:
            breathe(c, f)
            what = "breathes"

    elif controller == "Dancer_DJ":
        style = {"StartDanceIdle": 0, "Dance1": 1, "Dance2": 2, "Dance3": 3, "Dance4": 4, "Dance5": 5}[state]
        if style == 0:
            c.add("Body", "scale.y", wave(L, 0.03, cycles, base=1.0))
            sway(c, "Body", 5, cycles)
            what = "sways to the beat"
        else:
            bob(c, "Body", 0.12, 2 if L >= 1 else 1, phase=-math.pi / 2)
            sway(c, "Body", 10 + 4 * style, 1, ["rotation.z", "rotation.y"][style % 2])
            c.add("Body", "scale.y", wave(L, 0.06, 2 if L >= 1 else 1, phase=math.pi / 2, base=1.0))
            what = "dances: hops and twists (move %d)" % style

    elif controller in ("Deck_Grom", "Grom_FoodFight", "Grom_Volleyball", "Volley_Grom"):
        if controller == "Deck_Grom":
            f = grom("GromBody", "", head="GromHead")
            f["body"] = "GromBody"
            f = {k: v.replace("GromBody/Model_GromBody", "GromBody/Model_GromBody") for k, v in f.items()}
        elif controller == "Volley_Grom":
            f = grom("GromBody")
        else:
            f = grom("")
        if state == "GromJuggling" and controller == "Deck_Grom":
            deck_juggle(c, f, cycles)
            what = "juggles the cake and the ball from hand to hand, arms out and pumping, and his own head"
        elif state == "GromThrowCake" and controller == "Deck_Grom":
            deck_throw(c, f)
            what = "winds up with the cake in his hand and throws it at the event"
        elif state == "GromJuggling" and controller == "Grom_FoodFight":
            page_juggle(c, f, cycles)
            what = "tosses the cake up from his right hand and catches it there, the other arm pumping"
        elif state == "GromThrow" and controller == "Grom_FoodFight":
            page_throw(c, f)
            what = "winds up with the cake in his right hand and throws it at the event"
        elif state == "GromJuggling":
            c.add(f["armL"], "rotation.x", wave(L, 35, cycles * 2))
            c.add(f["armR"], "rotation.x", wave(L, -35, cycles * 2))
            what = "juggles, arms pumping"
        elif "Throw" in state and "FollowThrough" not in state:
            throw(c, f)
            what = "winds up and throws"
        elif "FollowThrough" in state or "Laugh" in state or "Cheer" in state:
            cheer(c, f, cycles)
            what = "laughs and cheers, arms up"
        elif "HitVBall" in state or state == "OzzoVBallServe":
            if state.endswith("Hold"):
                c.add(f["armR"], "rotation.z", wave(L, 8, cycles, base=150))
                what = "holds the ball up, ready to spike"
            else:
                c.add(f["armR"], "rotation.z", through([(0, 150), (L * 0.3, 170), (L * 0.5, 60), (L, 0)]))
                jump(c, f["body"], 0.3, 0.1, 0.6, squash=False)
                what = "leaps and spikes the ball"
        elif "Gesture" in state:
            gesture(c, f, "armR", 80)
            what = "gestures towards Selka"
        elif state == "GromFloating":
            bob(c, "", 0.08, cycles)
            sway(c, "", 4, cycles)
            what = "floats, bobbing"
        else:
            breathe(c, f, 0.02, cycles)
            what = "breathes"

    elif controller == "Deck_Fishman":
        f = humanoid("FishmanBody", "Model_Fishman")
        if state == "WalkCycle01":
            walk(c, f, 1)
            what = "walks: legs and arms swing, body bobs"
        elif state == "FishmanWalkMover01":
            # The walk off the deck along its length (the template turns him to face along -X).
            # He faces -X (his model turned round, the figure -90 degrees): along the deck that way.
            path(c, "", [(0, (0, 0, 0)), (L, (-7.0, 0, 0))])
            what = "walks 7 m along the deck the way he faces"
        elif state == "FishmanStandStill":
            c.add("", "position.x", hold(L, 0))
            what = "stands (the mover layer at rest)"
        else:
            breathe(c, f)
            c.add("Tray", "position.y", wave(L, 0.01, cycles, phase=1.0))
            what = "breathes, holds the tray"

    elif controller == "Deck_Tavi":
        f = humanoid("TaviBody", "Model_Tavi")
        if "Fidget" in state:
            gesture(c, f, "armL", -60)
            c.add(f["legR"], "rotation.x", through([(0, 0), (L * 0.3, -25), (L * 0.6, -10), (L, 0)]))
            what = "fidgets: an arm up, a leg kicks"
        else:
            breathe(c, f, 0.02, cycles)
            what = "breathes in the lounge chair"

    elif controller == "Deck_Pippo":
        f = {"body": "PippoBody", "wingL": "PippoBody/Model_Pippo/WingL", "wingR": "PippoBody/Model_Pippo/WingR"}
        if "Juggled" in state:
            flap(c, f, cycles * 3, 50)
            sway(c, "PippoBody", 25, cycles)
            what = "flaps and tumbles"
        else:
            c.add("PippoBody", "scale.y", wave(L, 0.03, cycles, base=1.0))
            flap(c, f, cycles, 5)
            what = "sits and breathes"

    elif controller == "Fireworks_Watcher":
        if "React" in state:
            jump(c, "", 0.35, 0.1, 0.5)
            what = "jumps for joy"
        else:
            c.add("", "scale.y", wave(L, 0.02, cycles, base=1.0))
            sway(c, "", 3, cycles, "rotation.y")
            what = "breathes, looks up"

    elif controller in ("Dolphin", "Surf_Dolphin"):
        # On the page the model swims inside a holder the show keeps on the page's water.
        body = "Swimmer/Model_Dolphin" if controller == "Dolphin" else ""
        f = {"body": body or "", "tail": join(body, "Tail") if body else None}
        if controller == "Surf_Dolphin":
            c.add("", "position.y", wave(L, 0.08, cycles))
            c.add("", "rotation.z", wave(L, 5, cycles, phase=math.pi / 2))
            what = "swims along, rising and dipping"
        elif state == "DolphinSwim":
            swim(c, {"body": body, "tail": join(body, "Tail")}, cycles)
            what = "swims: tail beats, body rolls"
        elif state == "DolphinJump":
            # He leaps 1.2 out of the page's water and dives back into it.
            jump(c, body, 1.2, 0.1, 0.9, squash=False)
            c.add(body, "rotation.z", through([(0, 0), (L * 0.3, -30), (L * 0.7, 30), (L, 0)]))
            swim(c, {"tail": join(body, "Tail")}, 3)
            what = "leaps out of the page's water and dives back"
        else:
            jump(c, body, 1.3, 0.1, 0.9, squash=False)
            spin(c, body, 1, "rotation.z")
            what = "leaps and flips"

    elif controller in ("Volley_Mummy",):
        f = humanoid("OzzoBody", "Model_Ozzo")
        if state == "OzzoVBallServe":
            # The ball is the serve's own flight: the clip leaves it alone.
            c.add(f["armR"], "rotation.x", through([(0, 0), (L * 0.3, -160), (L * 0.5, -40), (L, 0)]))
            jump(c, f["body"], 0.15, 0.25, 0.5, squash=False)
            what = "winds up, hops and serves"
        elif state == "OzzoInPoolIdle":
            bob(c, "", 0.06, cycles)
            what = "bobs in the pool"
        else:
            breathe(c, f)
            what = "breathes, holds the ball"

    elif controller == "Volley_FennaPippo":
        f = humanoid("FennaAndPippoBody", "Model_Fenna")
        if state == "Kiss":
            c.add(f["head"], "rotation.z", through([(0, 0), (L * 0.3, 25), (L * 0.7, 25), (L, 0)]))
            c.add("Pippo", "position.x", through([(0, 0), (L * 0.3, -0.35), (L * 0.7, -0.35), (L, 0)]))
            what = "Fenna leans in, Pippo hops over for a kiss"
        else:
            breathe(c, f)
            bob(c, "Pippo", 0.04, cycles * 2)
            what = "breathe; Pippo bobs on her shoulder"

    elif controller in ("Volleyball", "Volley_Sprite"):
        part = "Model_Volleyball" if controller == "Volleyball" else ""
        if state == "VolleyballHeld":
            c.add(part, "rotation.y", wave(L, 6, cycles))
            what = "rests in the hand"
        elif state == "VolleyballSpin":
            spin(c, part, 2, "rotation.x")
            what = "spins"
        else:
            pulse(c, part, 0.15, round(L * 4))
            what = "quivers (screams)"

    elif controller in ("DJLights", "VornDJLights"):
        pulse(c, "", 0.2, 1)
        what = "pulses on the beat"

    elif controller == "ShipAR":
        if state == "ShipAR_Arrive":
            c.add("", "position.x", through([(0, -0.8), (L, 0)]))
            c.add("", "rotation.z", through([(0, -5), (L * 0.5, 4), (L, 0)]))
            what = "sails in"
        else:
            c.add("", "position.y", wave(L, 0.03, cycles))
            c.add("", "rotation.z", wave(L, 3, cycles))
            c.add("", "rotation.x", wave(L, 2, cycles, phase=1.0))
            what = "floats, rocking on the waves"

    elif controller == "Surf_Wave":
        # The wave's surface shapes itself (its WaveSurface); the states only time it.
        return None, "shaped by its WaveSurface, not by a clip"

    if not c.curves:
        return None, ""
    return c, what


def main():
    changed = rig_templates()
    place_deck_cake()
    os.makedirs(ANIMATIONS, exist_ok=True)
    for old in os.listdir(ANIMATIONS):
        if old.endswith(".json"):
            os.remove(os.path.join(ANIMATIONS, old))
    rows = []
    for file in sorted(os.listdir(ANIMATORS)):
        if not file.endswith(".json"):
            continue
        controller = file[:-5]
        path = os.path.join(ANIMATORS, file)
        data = read(path)
        for layer in data["layers"]:
            for state in layer["states"]:
                L = state.get("length", 1.0)
                clip, what = motions(controller, state["name"], L, state.get("loop", False))
                if clip is None:
                    state.pop("clip", None)
                    rows.append((controller, state["name"], L, what or "(nothing yet)"))
                    continue
                write(os.path.join(ANIMATIONS, clip.name + ".json"), clip.json())
                state["clip"] = clip.name
                rows.append((controller, state["name"], L, what))
        write(path, data)

    with open(TABLE, "w") as f:
        f.write("# Motion of the figures\n\n")
        f.write("Written by `tools/motion/make_motion.py` with the clips in `assets/animations/`; each animator\n"
                "state plays the clip of its name. Lengths are the states' own, in seconds.\n\n")
        f.write("| Animator | State | Length | What moves |\n|---|---|---|---|\n")
        for controller, state, L, what in rows:
            f.write("| %s | %s | %s | %s |\n" % (controller, state, ("%g" % L), what))
    print("joints added to: %s" % (", ".join(changed) or "none"))
    print("%d states, %d with clips" % (len(rows), len([f for f in os.listdir(ANIMATIONS) if f.endswith(".json")])))


if __name__ == "__main__":
    sys.exit(main())
